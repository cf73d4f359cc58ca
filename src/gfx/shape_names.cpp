/*
 * Resolves a shape name in any listed language to its canonical name by scanning a constant table,
 * and exposes that table for listing. The faceted shapes in shape_mesh match canonical names and a
 * few Latin aliases, so a spelling such as "箱" has to be resolved here before it can be built. The
 * table is fixed at compile time, so lookups share no mutable state and the returned views stay
 * valid for the whole run.
 */
#include <array>
#include <string_view>

#include "gfx/shape_mesh.h"

namespace tovu::gfx {
namespace {

// Every accepted name of the 24 shapes, with its canonical name.
constexpr std::array<ShapeNameRow, 128> kShapeNames{{
    {"cube", "cube"}, {"box", "cube"}, {"กล่อง", "cube"}, {"ลูกบาศก์", "cube"}, {"方块", "cube"},
    {"立方体", "cube"}, {"箱", "cube"}, {"상자", "cube"}, {"정육면체", "cube"},
    {"sphere", "sphere"}, {"ทรงกลม", "sphere"}, {"球", "sphere"}, {"球体", "sphere"}, {"구", "sphere"},
    {"icosphere", "icosphere"}, {"ทรงกลมเหลี่ยม", "icosphere"}, {"アイコ球", "icosphere"},
    {"二十面球", "icosphere"}, {"아이코구체", "icosphere"},
    {"dome", "dome"}, {"โดม", "dome"}, {"ドーム", "dome"}, {"穹顶", "dome"}, {"돔", "dome"},
    {"cylinder", "cylinder"}, {"ทรงกระบอก", "cylinder"}, {"円柱", "cylinder"}, {"圆柱", "cylinder"},
    {"원기둥", "cylinder"},
    {"cone", "cone"}, {"กรวย", "cone"}, {"円錐", "cone"}, {"圆锥", "cone"}, {"원뿔", "cone"},
    {"capsule", "capsule"}, {"แคปซูล", "capsule"}, {"カプセル", "capsule"}, {"胶囊", "capsule"},
    {"캡슐", "capsule"},
    {"torus", "torus"}, {"ring", "torus"}, {"ทอรัส", "torus"}, {"トーラス", "torus"}, {"圆环", "torus"},
    {"토러스", "torus"},
    {"pyramid", "pyramid"}, {"พีระมิด", "pyramid"}, {"ピラミッド", "pyramid"}, {"金字塔", "pyramid"},
    {"피라미드", "pyramid"},
    {"razuv", "razuv"}, {"ปริซึม", "razuv"}, {"棱柱", "razuv"}, {"角柱", "razuv"}, {"각기둥", "razuv"},
    {"frustum", "frustum"}, {"กรวยตัด", "frustum"}, {"棱台", "frustum"}, {"錐台", "frustum"},
    {"원뿔대", "frustum"},
    {"tetrahedron", "tetrahedron"}, {"d4", "tetrahedron"}, {"ทรงสี่หน้า", "tetrahedron"},
    {"四面体", "tetrahedron"}, {"정사면체", "tetrahedron"},
    {"octahedron", "octahedron"}, {"d8", "octahedron"}, {"ทรงแปดหน้า", "octahedron"},
    {"八面体", "octahedron"}, {"정팔면체", "octahedron"},
    {"dodecahedron", "dodecahedron"}, {"d12", "dodecahedron"}, {"ทรงสิบสองหน้า", "dodecahedron"},
    {"十二面体", "dodecahedron"}, {"정십이면체", "dodecahedron"},
    {"icosahedron", "icosahedron"}, {"d20", "icosahedron"}, {"ทรงยี่สิบหน้า", "icosahedron"},
    {"二十面体", "icosahedron"}, {"정이십면체", "icosahedron"},
    {"gear", "gear"}, {"cog", "gear"}, {"เฟือง", "gear"}, {"歯車", "gear"}, {"齿轮", "gear"},
    {"톱니바퀴", "gear"},
    {"gyro", "gyro"}, {"ไจโร", "gyro"}, {"ジャイロ", "gyro"}, {"陀螺", "gyro"}, {"자이로", "gyro"},
    {"helix", "helix"}, {"เกลียว", "helix"}, {"らせん", "helix"}, {"螺旋线", "helix"}, {"나선", "helix"},
    {"spring", "spring"}, {"สปริง", "spring"}, {"ばね", "spring"}, {"弹簧", "spring"}, {"스프링", "spring"},
    {"arch", "arch"}, {"ซุ้มโค้ง", "arch"}, {"アーチ", "arch"}, {"拱门", "arch"}, {"아치", "arch"},
    {"stairs", "stairs"}, {"บันได", "stairs"}, {"楼梯", "stairs"}, {"階段", "stairs"}, {"계단", "stairs"},
    {"star_razuv", "star_razuv"}, {"star", "star_razuv"}, {"แท่งดาว", "star_razuv"},
    {"星型柱", "star_razuv"}, {"星柱", "star_razuv"}, {"별기둥", "star_razuv"},
    {"capsule_chain", "capsule_chain"}, {"chain", "capsule_chain"}, {"โซ่แคปซูล", "capsule_chain"},
    {"カプセル鎖", "capsule_chain"}, {"胶囊链", "capsule_chain"}, {"캡슐체인", "capsule_chain"},
    {"zadedi", "zadedi"}, {"เมอบีอุส", "zadedi"}, {"メビウス", "zadedi"}, {"莫比乌斯", "zadedi"},
    {"뫼비우스", "zadedi"},
}};

}  // namespace

// Comparison is byte for byte, with no case folding or trimming: "Cube" and "cube " both give no
// result.
std::optional<std::string_view> shape_kind_from_name(std::string_view name) {
  // The limits count bytes, not characters, and match the table's extremes: "d4" has 2, while
  // "ทรงสิบสองหน้า" has 13 code points of three UTF-8 bytes each, 39 in all. A longer name added
  // to the table would be turned away here until the upper limit is raised.
  if (name.size() < 2 || name.size() > 39) return std::nullopt;
  for (const ShapeNameRow& s : kShapeNames)
    if (s.name == name) return s.canonical;
  return std::nullopt;
}

// The span points at the static table itself, so nothing is copied. Its length is the declared
// array size, which must follow the number of rows, or empty rows would show up at the end.
std::span<const ShapeNameRow> shape_name_rows() { return kShapeNames; }

}  // namespace tovu::gfx
