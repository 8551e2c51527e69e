/*
 * Registers TestCircle and TestLabel as TestShape kinds, so polymorphic lists can create them from
 * a stored name.
 */
#include "TestRecords.h"

namespace gk::test {

GK_REGISTER_CLASS(TestShape, TestCircle, "TestCircle");
GK_REGISTER_CLASS(TestShape, TestLabel, "TestLabel");

}  // namespace gk::test
