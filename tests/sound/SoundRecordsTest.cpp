// The records of the sound constructors, laid out field by field: read through the class registry,
// written back byte for byte, through the text form and back; and what an old record gives the timeline.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "document/ArchiveFieldIO.h"
#include "document/ClassRegistry.h"
#include "document/DocumentError.h"
#include "document/JsonFieldIO.h"
#include "document/QX_IOF_R.h"
#include "document/QX_IOF_W.h"
#include "document/RecordLayout.h"
#include "document/ResourceBuffer.h"
#include "document/TestRecords.h"
#include "params/QX_FileLink3.h"
#include "sound/QX_MP3_Constructor.h"
#include "sound/QX_WAV_Constructor.h"

namespace gk {
namespace {

using Layout = test::RecordLayout;

struct TimelineFields {
  int32_t mode = 1, timeMode = 0;
  uint32_t hiddenMin = 300, hiddenMax = 500, shownMin = 100, shownMax = 100, fadeIn = 50, fadeOut = 50;
};

// A version 1 timeline record: two modes, six durations, then five trailing values copied byte for
// byte.
void Timeline(Layout& l, const TimelineFields& f) {
  l.Header(u"QX_TimeLineControl", 1).I32(f.mode).I32(f.timeMode);
  l.U32(f.hiddenMin).U32(f.hiddenMax).U32(f.shownMin).U32(f.shownMax).U32(f.fadeIn).U32(f.fadeOut);
  l.U32(1).F32(1).F32(5).F32(2).F32(4);
}

// The "QX_Sound_Ctrl" record with the constructor record inside it.
struct SoundFields {
  // Version 3 is the current layout. Versions below 3 also carry the old mode and hidden-duration
  // fields, written in seconds.
  uint32_t version = 3;
  uint32_t volume = 80, balance = 20;
  int32_t oldMode = 1;
  uint32_t oldHiddenMin = 4, oldHiddenMax = 9;
  uint32_t constructorVersion = 2;
  TimelineFields timeline;
};

void SoundCtrl(Layout& l, const SoundFields& f) {
  l.Header(u"QX_Sound_Ctrl", f.version).U32(f.volume).U32(f.balance);
  // Only records before version 3 carry the old timing fields.
  if (f.version < 3) l.I32(f.oldMode).U32(f.oldHiddenMin).U32(f.oldHiddenMax);
  l.Header(u"QX_ABObj_Constructor", f.constructorVersion).Str(u"Bells");
  // A constructor record of version 2 or more embeds a timeline. Version 1 leaves the timeline to
  // the old fields.
  if (f.constructorVersion > 1) Timeline(l, f.timeline);
}

std::vector<uint8_t> WavRecord(const SoundFields& f = {}) {
  Layout l;
  // The link is stored as a path plus a 64-bit stamp, which lands in waveLink.key.stamp.
  l.Header(u"QX_WAV_Constructor", 1).Str(u"C:\\Sounds\\bells.wav").I64(0x01D2C3B4A5968778);
  SoundCtrl(l, f);
  return l.Bytes();
}

std::vector<uint8_t> Mp3Record(const SoundFields& f = {},
                               const QX_Blob& file = {{1, 2, 3, 4, 5}, u"C:\\Music\\sea.mp3"}) {
  Layout l;
  // The MP3 record embeds its file as a blob of bytes plus a name.
  l.Header(u"QX_MP3_Constructor", 1).Blob(file);
  SoundCtrl(l, f);
  return l.Bytes();
}

// Records are read as an object list reads them, with empty stored values kept empty.
std::unique_ptr<QX_ABObj_Constructor> Read(const std::vector<uint8_t>& bytes) {
  return test::ReadPolymorphicRecord<QX_ABObj_Constructor>(bytes, ArchiveReaderIO::EmptyValues::Replace);
}

std::vector<uint8_t> Write(QX_IOF_Item& item) {
  return test::WriteRecord(item);
}

struct RecordCase {
  const char* label;
  std::vector<uint8_t> bytes;
};

std::vector<RecordCase> Cases() {
  SoundFields old;
  old.version = 2;
  SoundFields oldWithoutTimeline = old;
  oldWithoutTimeline.constructorVersion = 1;
  SoundFields v1Ctrl;
  v1Ctrl.version = 1;
  v1Ctrl.constructorVersion = 1;
  // The cases cover each sound record version, with and without an embedded timeline, and an MP3
  // with an empty blob.
  return {
      {"WAV", WavRecord()},
      {"WAV, version 2 sound record", WavRecord(old)},
      {"WAV, version 2 without a timeline", WavRecord(oldWithoutTimeline)},
      {"WAV, version 1 sound record", WavRecord(v1Ctrl)},
      {"MP3", Mp3Record()},
      {"MP3 without bytes", Mp3Record({}, QX_Blob{{}, u"C:\\Music\\sea.mp3"})},
      {"MP3, version 2 without a timeline", Mp3Record(oldWithoutTimeline)},
  };
}

TEST(SoundRecordsTest, RecordsAreReadByNameAndWrittenBackByteForByte) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    auto object = Read(c.bytes);
    ASSERT_TRUE(object);
    // Reading and then writing must reproduce every byte, including the old fields of version 1
    // and 2 records. A clone must do the same.
    EXPECT_EQ(Write(*object), c.bytes);
    auto copy = object->Clone();
    EXPECT_EQ(Write(*copy), c.bytes) << "a clone writes the same record";
  }
}

TEST(SoundRecordsTest, TheTextFormGivesBackTheSameBytes) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    auto object = Read(c.bytes);
    ASSERT_TRUE(object);
    JsonWriterIO json;
    TransferPolymorphic(json, "object", object);
    JsonReaderIO reader(json.Result());
    std::unique_ptr<QX_ABObj_Constructor> again;
    // The object is read back from the JSON text. Finish is called before the checks so the reader
    // completes the read.
    TransferPolymorphic(reader, "object", again);
    reader.Finish();
    ASSERT_TRUE(again);
    EXPECT_EQ(Write(*again), c.bytes);
  }
}

TEST(SoundRecordsTest, CutOffRecordsFailWithAReason) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    // Every proper prefix, including the empty one, must throw DocumentError. None may give back a
    // partial object.
    for (size_t length = 0; length < c.bytes.size(); ++length) {
      std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_THROW(Read(cut), DocumentError) << "cut to " << length << " bytes";
    }
  }
}

TEST(SoundRecordsTest, FieldsLandInTheirSettings) {
  auto wav = Read(WavRecord());
  auto* w = dynamic_cast<QX_WAV_Constructor*>(wav.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->waveLink.key.name, u"C:\\Sounds\\bells.wav");
  // The 64-bit stamp survives whole.
  EXPECT_EQ(w->waveLink.key.stamp, 0x01D2C3B4A5968778);
  EXPECT_EQ(w->volume.value, 80u);
  EXPECT_EQ(w->balance.value, 20u);
  EXPECT_EQ(w->name, u"Bells");
  EXPECT_EQ(w->Timeline().hiddenDuration.min.value, 300u);

  auto mp3 = Read(Mp3Record());
  auto* m = dynamic_cast<QX_MP3_Constructor*>(mp3.get());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->soundFile.data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(m->soundFile.name, u"C:\\Music\\sea.mp3");
  EXPECT_EQ(m->ClassName(), std::u16string(u"QX_MP3_Constructor"));
}

TEST(SoundRecordsTest, OldRecordsMoveTheirTimingIntoTheTimeline) {
  struct Case {
    const char* label;
    uint32_t constructorVersion;
    int32_t oldMode;
    uint32_t oldMin, oldMax;
    int32_t mode;
    uint32_t hiddenMin, hiddenMax;
  };
  const uint32_t kMax = std::numeric_limits<uint32_t>::max();
  const Case cases[] = {
      // Without a timeline record the old fields decide, seconds made hundredths.
      {"no timeline record", 1, 1, 4, 9, 1, 400, 900},
      {"old mode 0", 1, 0, 0, 0, 0, 0, 0},
      {"huge durations saturate", 1, 1, 50000000, kMax, 1, kMax, kMax},
      // A timeline record inside the constructor record replaces them.
      {"timeline record wins", 2, 0, 4, 9, 1, 300, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SoundFields f;
    f.version = 2;
    f.constructorVersion = c.constructorVersion;
    f.oldMode = c.oldMode;
    f.oldHiddenMin = c.oldMin;
    f.oldHiddenMax = c.oldMax;
    for (auto bytes : {WavRecord(f), Mp3Record(f)}) {
      auto object = Read(bytes);
      const QX_TimeLineControl& timeline = object->Timeline();
      EXPECT_EQ(timeline.mode.value, c.mode);
      EXPECT_EQ(timeline.hiddenDuration.min.value, c.hiddenMin);
      EXPECT_EQ(timeline.hiddenDuration.max.value, c.hiddenMax);
      // Moving the timing into the timeline must not change what is written back.
      EXPECT_EQ(Write(*object), bytes);
    }
  }
}

TEST(SoundRecordsTest, NewSoundsHaveTheirDefaultsAndPicture) {
  QX_WAV_Constructor wav;
  QX_MP3_Constructor mp3;
  for (QX_Sound_Ctrl* object : {static_cast<QX_Sound_Ctrl*>(&wav), static_cast<QX_Sound_Ctrl*>(&mp3)}) {
    EXPECT_EQ(object->volume.value, 100u);
    EXPECT_EQ(object->balance.value, 50u);
    EXPECT_EQ(object->Kind(), 3);
    TextureSource source;
    // Both sound kinds show the same picture, loaded through a file link.
    object->GetTextureSource(source);
    ASSERT_NE(source.link, nullptr);
    EXPECT_EQ(source.link->key.name, u"common_res.dll");
    EXPECT_EQ(source.link->key.stamp, 2016);
    EXPECT_EQ(source.sourceKind, 0);
    EXPECT_FALSE(source.flag);
    EXPECT_EQ(source.frameFraction, 1.0f);
    // A new sound writes the current layout: version 3 without the old timing fields.
    EXPECT_EQ(object->soundCtrlVersion, 3u);
  }
}

}  // namespace
}  // namespace gk
