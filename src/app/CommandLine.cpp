/*
 * Turns the saver's arguments into a run mode, a window id and setting overrides. ParseCommandLine
 * first pulls out the double-dash setting options, then applies the host window options, then
 * joins what remains with spaces and hands it to ReadCommandLineArguments for the classic switch
 * letter. ReadNumber is the single number reader behind window ids, the switch number, --volume
 * and --fps. It pins its value just above the window-id range so that a long run of digits cannot
 * overflow, and every caller rejects that pinned value.
 */
#include "app/CommandLine.h"

#include <vector>

#include "player/FramePacer.h"

namespace gk {

namespace {

// ReadNumber pins anything larger to kMaxWindowId + 1, which every caller treats as out of range.
constexpr std::uint64_t kMaxWindowId = 0x1FFFFFFF;  // X11 resource ids keep their top three bits zero

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// -1 marks a character that is not a hex digit, and ReadNumber stops there.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII only and independent of locale, so the switch letter compares the same in any environment.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads the longest window-id number at the start of text ("0x" and hex digits, or decimal digits).
// Returns the value (capped above the window-id range, so it cannot overflow) and the length read.
std::pair<std::uint64_t, std::size_t> ReadNumber(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  int base = 10;
  // The 0x prefix counts only when a hex digit follows it, so "0x" alone reads as decimal 0 with
  // length 1.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexValue(text[2]) >= 0) {
    base = 16;
    i = 2;
  }
  std::size_t start = i;
  for (; i < text.size(); ++i) {
    int digit = base == 16 ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) break;
    value = value * base + digit;
    // The pinned value never exceeds kMaxWindowId + 1, so value * 16 + 15 stays far below 2^64.
    // For example, "999999999999" is pinned after its ninth digit and stays pinned.
    if (value > kMaxWindowId) value = kMaxWindowId + 1;
  }
  // Length 0 means no digit was read; otherwise the length includes the prefix, so "0x1F" gives
  // {31, 4}.
  return {value, i == start ? 0 : i};
}

}  // namespace

std::optional<WindowId> ParseWindowId(std::string_view text) {
  auto [value, length] = ReadNumber(text);
  // Trailing characters are refused too: "12ab" reads length 2 of 4.
  if (length == 0 || length != text.size() || value == 0 || value > kMaxWindowId) return std::nullopt;
  return static_cast<WindowId>(value);
}

CommandLine ReadCommandLineArguments(std::string_view arguments) {
  CommandLine result;
  // Only the first '/' or '-' counts, and anything before it is skipped.
  std::size_t i = arguments.find_first_of("/-");
  if (i == std::string_view::npos || i + 1 >= arguments.size()) return result;  // Config, no window

  // Any unlisted letter, such as "/s" or "/x", runs the saver.
  char letter = Upper(arguments[i + 1]);
  switch (letter) {
    case 'C':
      result.runMode = RunMode::Config;
      break;
    case 'P':
      result.runMode = RunMode::Preview;
      break;
    case 'A':
      result.runMode = RunMode::SetPassword;
      break;
    case 'T':
      result.runMode = RunMode::Test;
      break;
    case 'R':
      result.runMode = RunMode::NoAction;
      break;
    case 'N':
      result.runMode = RunMode::Prompt;
      break;
    default:
      result.runMode = RunMode::Saver;
      break;
  }
  // Only /c, /p and /a take a window number; the other modes return without one.
  if (letter != 'C' && letter != 'P' && letter != 'A') return result;

  // rest starts after the letter, and the loop below skips everything up to the first digit, so
  // "/p:1234" and "/P1234" both reach 1234.
  std::string_view rest = arguments.substr(i + 2);
  std::size_t digit = 0;
  while (digit < rest.size() && !IsDigit(rest[digit])) ++digit;
  if (digit == rest.size()) return result;
  // Text after the number is ignored here, unlike in ParseWindowId.
  auto [value, length] = ReadNumber(rest.substr(digit));
  // 0 is no window; a number beyond any window id cannot name one either.
  if (value != 0 && value <= kMaxWindowId) {
    result.parentWindow = static_cast<WindowId>(value);
    result.windowSource = WindowSource::Switch;
  }
  return result;
}

CommandLine ReadCommandLine(std::string_view commandLine) {
  std::size_t i = 0;
  // A quoted program name runs to the next quote. An unclosed quote takes the whole line, which
  // leaves no arguments and so gives Config.
  if (!commandLine.empty() && commandLine[0] == '"') {
    std::size_t close = commandLine.find('"', 1);
    i = close == std::string_view::npos ? commandLine.size() : close + 1;
  } else {
    std::size_t space = commandLine.find(' ');
    i = space == std::string_view::npos ? commandLine.size() : space + 1;
  }
  return ReadCommandLineArguments(commandLine.substr(i));
}

CommandLineResult ParseCommandLine(std::span<const std::string_view> arguments,
                                   const char* xscreensaverWindow) {
  CommandLineResult result;
  // hostWindow and fail both fill result and return a copy of it, so every return below also
  // carries the overrides read so far.
  auto hostWindow = [&](WindowId id, WindowSource source) {
    result.commandLine = CommandLine{RunMode::Preview, id, source};
    return result;
  };
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  auto fromEnvironment = [&]() {
    // Only reached with a non-null value: both callers check xscreensaverWindow first.
    auto id = ParseWindowId(xscreensaverWindow);
    if (!id)
      return fail("XSCREENSAVER_WINDOW is not a window id: \"" + std::string(xscreensaverWindow) + "\"");
    return hostWindow(*id, WindowSource::Environment);
  };

  // The settings options come out first; what is left goes to the rules below.
  std::vector<std::string_view> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    // value() moves i past the option's argument so the loop does not read it again. At the end of
    // the list it gives nullopt, which each option below refuses.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    if (word == "--picture-position") {
      auto v = value();
      if (v == "stretch")
        result.overrides.picturePosition = kPictureStretch;
      else if (v == "fit")
        result.overrides.picturePosition = kPictureFit;
      else if (v == "fill")
        result.overrides.picturePosition = kPictureFill;
      else
        return fail("--picture-position needs stretch, fit or fill");
    } else if (word == "--volume") {
      auto v = value();
      auto [number, length] = v ? ReadNumber(*v) : std::pair<std::uint64_t, std::size_t>{0, 0};
      // Decimal only: a 0x prefix is refused even though ReadNumber accepts it, and "50%" fails
      // the length check.
      if (!v || length == 0 || length != v->size() || v->starts_with("0x") || number > 100)
        return fail("--volume needs a percentage from 0 to 100");
      result.overrides.volume = static_cast<std::int32_t>(number);
    } else if (word == "--mute" || word == "--no-mute") {
      result.overrides.mute = word == "--mute";
    } else if (word == "--fps") {
      auto v = value();
      auto [number, length] = v ? ReadNumber(*v) : std::pair<std::uint64_t, std::size_t>{0, 0};
      if (!v || length == 0 || length != v->size() || v->starts_with("0x") ||
          number > FramePacer::kMaxFramesPerSecond)
        return fail("--fps needs a number of frames per second from 1 to 240, or 0 for the classic loop");
      result.overrides.framesPerSecond = static_cast<std::uint32_t>(number);
    } else if (word.starts_with("--") && word != "--window-id" && word != "--root") {
      return fail("unknown option " + std::string(word));
    } else {
      rest.push_back(word);
      // The word after -window-id is kept with it even when it starts with "--", so it meets the
      // window-id check below rather than the unknown-option rule.
      if (word == "-window-id" || word == "--window-id") {
        if (i + 1 < arguments.size()) rest.push_back(arguments[++i]);
      }
    }
  }
  // arguments now views rest, which lives until the function returns.
  arguments = rest;

  bool root = false;
  // The first -window-id wins wherever it appears, over -root and over the environment; -root only
  // sets a flag.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    if (word == "-window-id" || word == "--window-id") {
      if (i + 1 >= arguments.size()) return fail(std::string(word) + " needs a window id");
      auto id = ParseWindowId(arguments[i + 1]);
      if (!id)
        return fail(std::string(word) + ": not a window id: \"" + std::string(arguments[i + 1]) + "\"");
      return hostWindow(*id, WindowSource::WindowIdArg);
    }
    if (word == "-root" || word == "--root") root = true;
  }
  if (root) {
    if (xscreensaverWindow) return fromEnvironment();
    return hostWindow(0, WindowSource::Root);
  }
  // Setting options alone leave arguments empty, so "--mute" with $XSCREENSAVER_WINDOW set still
  // draws into that window.
  if (arguments.empty() && xscreensaverWindow) return fromEnvironment();

  // With nothing left and no environment window, joined is empty and the classic rules give
  // Config.
  std::string joined;
  for (std::string_view word : arguments) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  // Joining with single spaces lets the two words "/p" and "1234" read as "/p 1234".
  result.commandLine = ReadCommandLineArguments(joined);
  return result;
}

}  // namespace gk
