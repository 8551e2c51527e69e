#pragma once
// The background scenes that carry settings of their own before the complete "QX_2D_Light" record and
// draw the picture through a shader of their own (see ShaderBackground.h).
#include "scene/FakeLake2D.h"
#include "scene/QX_GlassBallLight.h"
#include "scene/QX_MatrixCodeLight.h"
#include "scene/QX_WaterRingLight.h"
