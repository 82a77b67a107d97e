// Frames are compared bit for bit across compilers and CPUs, so the
// renderer's float arithmetic must run as written: each product rounded
// before it is added. A compiler allowed to contract (g++ by default, clang
// within an expression) turns a * b + c into one fused multiply-add that
// rounds once where the CPU has it, as aarch64 does, and these values move. Each case was found
// by building the core for aarch64 with contraction and running it under
// qemu; the comment gives the value the fused build returns.
#include <gtest/gtest.h>

#include "render/nk_render.h"

namespace {

TEST(FloatPin, CurvePointsUnfused)
{
    struct Case {
        struct nk_vec2i begin, ctrl0, ctrl1, end;
        int i;
        short x, y;
    };
    const Case cases[] = {
        {{593, -223}, {-892, -901}, {772, -578}, {-421, 683}, 12, -1, -449},  // fused: x 0
        {{-663, -690}, {-552, 203}, {952, -616}, {-848, 285}, 16, -17, -138},  // fused: y -137
        {{-351, -380}, {-262, 706}, {911, 65}, {-913, -934}, 10, 59, 159},  // fused: x 58
        {{-316, 1}, {-570, -866}, {-646, -344}, {655, 544}, 8, -464, -443},  // fused: y -442
    };
    for (const Case &c : cases) {
        const struct nk_vec2i p = nk_retro_curve_point(c.begin, c.ctrl0, c.ctrl1, c.end, c.i);
        EXPECT_EQ(p.x, c.x) << "begin (" << c.begin.x << ", " << c.begin.y << ") i " << c.i;
        EXPECT_EQ(p.y, c.y) << "begin (" << c.begin.x << ", " << c.begin.y << ") i " << c.i;
    }
}

// The gradient of a multi-colour rectangle: row j of h mixes its corners with
// the fraction float(j) / float(h).
TEST(FloatPin, ColorInterpolationUnfused)
{
    struct Case {
        struct nk_color a, b;
        int j, h;
        struct nk_color out;
    };
    const Case cases[] = {
        {{211, 240, 47, 199}, {64, 6, 33, 176}, 2, 3, {113, 84, 37, 183}},  // fused: g 83
        {{206, 194, 79, 119}, {105, 5, 55, 35}, 24, 27, {116, 26, 57, 44}},  // fused: g 25
        {{65, 66, 113, 72}, {159, 40, 239, 0}, 85, 153, {117, 51, 183, 32}},  // fused: a 31
        {{200, 70, 123, 228}, {51, 235, 131, 39}, 284, 298, {58, 227, 130, 47}},  // fused: r 57
    };
    for (const Case &c : cases) {
        struct nk_color out{};
        interpolate_color(c.a, c.b, &out, float(c.j) / float(c.h));
        EXPECT_EQ(int(out.r), int(c.out.r)) << c.j << "/" << c.h;
        EXPECT_EQ(int(out.g), int(c.out.g)) << c.j << "/" << c.h;
        EXPECT_EQ(int(out.b), int(c.out.b)) << c.j << "/" << c.h;
        EXPECT_EQ(int(out.a), int(c.out.a)) << c.j << "/" << c.h;
    }
}

}  // namespace
