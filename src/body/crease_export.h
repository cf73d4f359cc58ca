// The two text forms crease curves leave in: a JSON document and a Blender
// script that rebuilds each curve as a 3-D Bezier curve object.
#pragma once

#include <string>
#include <vector>

#include "body/crease.h"

namespace tovu::body {

std::string crease_json_export(const std::vector<CreaseCurve>& curves);
std::string body_crease_script_export(const std::vector<CreaseCurve>& curves);

}  // namespace tovu::body
