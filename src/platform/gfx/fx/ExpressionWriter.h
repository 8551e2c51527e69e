#pragma once
// Writes expressions over number parameters as preshaders (see Preshader.h), for effect compile and tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/fx/EffectBinary.h"
#include "platform/gfx/fx/Preshader.h"

namespace gk::gfx::fx {

struct ExprNode {
  enum Kind { Literal_, Parameter_, Op_ } kind = Literal_;
  double value = 0.0;
  std::string name;  // the parameter, or the operator: + - * / < > <= >= neg, or a function
  std::vector<ExprNode> args;

  static ExprNode Literal(double v);
  static ExprNode Parameter(std::string name);
  static ExprNode Op(std::string op, std::vector<ExprNode> args);
  // sin cos frac abs rcp rsqrt sqrt exp2 log2 saturate (one argument), min max (two).
  static bool IsFunction(std::string_view name, size_t arguments);
};

// The value of an expression without parameters.
std::optional<double> Fold(const ExprNode& e);

// The preshader of an expression (its one result in the first float output component); parameters are
// read from the x component of a register each.
std::vector<uint32_t> Expression(const ExprNode& e, const EffectBinary& effect,
                                 const std::function<void(const std::string&)>& error);

// A CTAB comment (comment token first) listing the constants.
std::vector<uint32_t> ConstantTableComment(const std::vector<Constant>& constants, uint32_t version);

}  // namespace gk::gfx::fx
