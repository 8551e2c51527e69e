// Every class of the three registries (background scenes, slides, object constructors), found by
// walking the registries rather than from a list: made by its registered name, written, read back and
// written again to the same bytes, and carried through the authoring JSON text to the same bytes. A kind
// added later is covered the day it registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "document/ClassRegistry.h"
#include "document/TestRecords.h"
#include "params/QX_ABObj_Constructor.h"
#include "scene/QX_2D_Light.h"
#include "scene/QX_SlideContainer.h"

namespace gk {
namespace {

template <class Base>
std::vector<qx_string> RegisteredNames() {
  std::vector<qx_string> names;
  for (const auto& [name, factory] : ClassRegistry<Base>::Instance().All()) names.push_back(name);
  return names;
}

template <class Base>
std::unique_ptr<Base> Make(const qx_string& name) {
  const auto* factory = ClassRegistry<Base>::Instance().Find(name);
  return factory ? (*factory)() : nullptr;
}

// The test's name: the class name, which is a C++ identifier.
std::string NameOf(const testing::TestParamInfo<qx_string>& info) {
  return ToUtf8(info.param);
}

// The object stored under its registered name reads back as the same class, as the player reads and as
// the tools read, and every reading, a copy where the class has one, and the JSON form write the same
// bytes again.
template <class Base>
void ExpectRoundTrip(const qx_string& name, std::unique_ptr<Base> object) {
  ASSERT_NE(object, nullptr) << "no factory";
  ASSERT_EQ(ToUtf8(object->ClassName()), ToUtf8(name)) << "registered under another name than it stores";
  const std::vector<uint8_t> bytes = test::WriteRecord(*object);
  for (auto empty : {ArchiveReaderIO::EmptyValues::KeepDefaults, ArchiveReaderIO::EmptyValues::Replace}) {
    SCOPED_TRACE(empty == ArchiveReaderIO::EmptyValues::Replace ? "as the tools read"
                                                                : "as the player reads");
    std::unique_ptr<Base> read = test::ReadPolymorphicRecord<Base>(bytes, empty);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(typeid(*read), typeid(*object));
    EXPECT_EQ(read->recordVersion, object->recordVersion);
    EXPECT_EQ(test::WriteRecord(*read), bytes);
  }
  if constexpr (requires { object->Clone(); }) {
    // A copy writes the same record; a class whose copies are of its base class (a second class name
    // for the same object) embeds the copy's record whole.
    const auto copy = object->Clone();
    const std::vector<uint8_t> copyBytes = test::WriteRecord(*copy);
    if (typeid(*copy) == typeid(*object))
      EXPECT_EQ(copyBytes, bytes) << "a copy writes the same record";
    else
      EXPECT_NE(std::search(bytes.begin(), bytes.end(), copyBytes.begin(), copyBytes.end()), bytes.end())
          << "a copy of class " << ToUtf8(copy->ClassName())
          << " writes a record its original does not embed";
  }
  EXPECT_EQ(test::ThroughJsonText(object), bytes) << "through the JSON text";
}

class EveryRegisteredObjectClass : public testing::TestWithParam<qx_string> {};

TEST_P(EveryRegisteredObjectClass, RoundTripsThroughTheArchiveAndJson) {
  auto object = Make<QX_ABObj_Constructor>(GetParam());
  if (object) object->name = u"Named";  // a stored string that is not empty
  ExpectRoundTrip(GetParam(), std::move(object));
}

INSTANTIATE_TEST_SUITE_P(Registered, EveryRegisteredObjectClass,
                         testing::ValuesIn(RegisteredNames<QX_ABObj_Constructor>()), NameOf);

class EveryRegisteredSceneClass : public testing::TestWithParam<qx_string> {};

TEST_P(EveryRegisteredSceneClass, RoundTripsThroughTheArchiveAndJson) {
  ExpectRoundTrip(GetParam(), Make<QX_2D_Light>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Registered, EveryRegisteredSceneClass,
                         testing::ValuesIn(RegisteredNames<QX_2D_Light>()), NameOf);

class EveryRegisteredSlideClass : public testing::TestWithParam<qx_string> {};

// A slide is written with its scene: each slide class carries a scene of every registered scene class in
// turn, and every registered object in each of its two lists.
TEST_P(EveryRegisteredSlideClass, RoundTripsThroughTheArchiveAndJsonWithEverySceneAndObject) {
  for (const qx_string& sceneName : RegisteredNames<QX_2D_Light>()) {
    SCOPED_TRACE(ToUtf8(sceneName));
    auto slide = Make<QX_SlideContainer>(GetParam());
    ASSERT_NE(slide, nullptr);
    slide->SlideName = u"Slide of " + sceneName;
    slide->scene = Make<QX_2D_Light>(sceneName);
    for (const qx_string& objectName : RegisteredNames<QX_ABObj_Constructor>()) {
      slide->visualConstructors.push_back(Make<QX_ABObj_Constructor>(objectName));
      slide->soundConstructors.push_back(Make<QX_ABObj_Constructor>(objectName));
    }
    ExpectRoundTrip(GetParam(), std::move(slide));
  }
}

INSTANTIATE_TEST_SUITE_P(Registered, EveryRegisteredSlideClass,
                         testing::ValuesIn(RegisteredNames<QX_SlideContainer>()), NameOf);

}  // namespace
}  // namespace gk
