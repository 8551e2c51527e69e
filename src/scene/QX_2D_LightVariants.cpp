/*
 * Gives four light variants their record bodies and registers each class with the registry under
 * its name, with QX_2D_Light as the first argument. Each body is a fixed sequence of FieldIO
 * calls, so the order of the calls is the record's layout. Fields inside a "version > 1" test
 * appear only in records of version 2 or later. Every body ends with TransferBaseRecord, after the
 * variant's own fields. Array fields take their names from the tables below, index by index.
 */
#include "scene/QX_2D_LightVariants.h"

#include "document/ClassRegistry.h"
#include "document/FieldIO.h"

namespace gk {

namespace {

// Field names outlive the pass: the reader keeps them as pointers for its error reports.
constexpr const char* kValueNames[] = {"Value0", "Value1", "Value2", "Value3", "Value4",
                                       "Value5", "Value6", "Value7", "Value8"};
// Each table must have at least as many names as the array it names, because the helpers index
// names[i] for every element without checking the length.
constexpr const char* kScaledNames[] = {"Scaled0", "Scaled1", "Scaled2", "Scaled3", "Scaled4", "Scaled5"};
constexpr const char* kIntNames[] = {"Int0", "Int1", "Int2", "Int3", "Int4"};
constexpr const char* kColourNames[] = {"Colour0", "Colour1"};
constexpr const char* kImageNames[] = {"Image0", "Image1", "Image2", "Image3"};

// Transfers an array of unsigned fields under the matching names from the given table, element 0
// first.
template <size_t N>
void UInts(FieldIO& io, const char* const* names, std::array<uint32_t, N>& values) {
  for (size_t i = 0; i < N; ++i) io.UInt(names[i], values[i]);
}
// Always uses kIntNames, so N may be at most 5.
template <size_t N>
void IntFields(FieldIO& io, std::array<int32_t, N>& values) {
  for (size_t i = 0; i < N; ++i) io.Int(kIntNames[i], values[i]);
}
// Colours go through io.Dword rather than io.UInt. Always uses kColourNames, so N may be at most
// 2.
template <size_t N>
void ColourFields(FieldIO& io, std::array<uint32_t, N>& values) {
  for (size_t i = 0; i < N; ++i) io.Dword(kColourNames[i], values[i]);
}

}  // namespace

void QX_GlassBallLight::TransferBody(FieldIO& io, uint32_t version) {
  // Image links come first, one per element of Images, named Image0 upwards.
  for (size_t i = 0; i < Images.size(); ++i)
    TransferFileLink(io, kImageNames[i], Images[i]);
  io.UInt("Scaled", Scaled);
  io.Point("Centre", Centre);
  UInts(io, kValueNames, Values);
  IntFields(io, Ints);
  ColourFields(io, Colours);
  TransferBaseRecord(io);
}

void QX_MatrixCodeLight::TransferBody(FieldIO& io, uint32_t version) {
  UInts(io, kValueNames, Values);
  IntFields(io, Ints);
  ColourFields(io, Colours);
  io.UInt("Scaled", Scaled);
  // Only records of version 2 or later carry the image link, placed after Scaled and before the
  // base record.
  if (version > 1) TransferFileLink(io, "Image", Image);
  TransferBaseRecord(io);
}

void FakeLake2D::TransferBody(FieldIO& io, uint32_t version) {
  // In version 1 records the body starts directly at MaskGuid; the numeric settings exist only
  // from version 2.
  if (version > 1) {
    UInts(io, kScaledNames, Scaled);
    UInts(io, kValueNames, Values);
    io.Int("Int", Int);
    io.Dword("Colour", Colour);
  }
  io.String("MaskGuid", MaskGuid);
  io.String("Text", Text);
  io.Bool("Flag", Flag);
  TransferBaseRecord(io);
}

void QX_WaterRingLight::TransferBody(FieldIO& io, uint32_t version) {
  // Int is present in every version; the Values array only from version 2.
  if (version > 1) UInts(io, kValueNames, Values);
  io.Int("Int", Int);
  TransferBaseRecord(io);
}

GK_REGISTER_CLASS(QX_2D_Light, QX_GlassBallLight, "QX_GlassBallLight");
GK_REGISTER_CLASS(QX_2D_Light, QX_MatrixCodeLight, "QX_MatrixCodeLight");
GK_REGISTER_CLASS(QX_2D_Light, FakeLake2D, "FakeLake2D");
GK_REGISTER_CLASS(QX_2D_Light, QX_WaterRingLight, "QX_WaterRingLight");

}  // namespace gk
