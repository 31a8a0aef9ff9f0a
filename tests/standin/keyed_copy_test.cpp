// Copies with the source colour key: every width, narrow or wide, leaves
// exactly the key pixels' targets alone.
#include <random>
#include <vector>

#include "standin/keyed_blend.h"
#include "support.h"

namespace {

// Each version of the narrow copy that this processor runs.
class KeyedCopy : public test::Fresh, public ::testing::WithParamInterface<size_t> {
protected:
    // The parameter is an index into keyed_blend_versions(), not a version. reset_program comes
    // first, so the window and DirectDraw that follow belong to a fresh program. TearDown puts the
    // list's front version back, since the choice is not the fixture's own and would otherwise
    // carry over into later tests.
    void SetUp() override {
        test::Fresh::SetUp();
        platform::use_keyed_blend_version(platform::keyed_blend_versions()[GetParam()]);
        ASSERT_EQ(InitDirectDraw(test::open_window()), 0);
    }
    void TearDown() override {
        platform::use_keyed_blend_version(platform::keyed_blend_versions().front());
        test::Fresh::TearDown();
    }
    static LPDIRECTDRAWSURFACE make(int w, int h) { return test::offscreen_surface(w, h); }
    // Rows go in one at a time through row(y), as a surface's rows may lie further apart than w
    // pixels. The unlock must come before any blit, which DirectDraw refuses on a locked surface.
    // A failed ASSERT here leaves only this helper, not the test that called it.
    static void write(LPDIRECTDRAWSURFACE s, const std::vector<uint16_t>& pixels, int w, int h) {
        LockedSurface locked;
        ASSERT_EQ(lock_surface(s, "write", locked), Drawing::done);
        for (int y = 0; y < h; ++y) std::copy_n(&pixels[y * w], w, locked.row(y));
        s->Unlock(nullptr);
    }
};

// Both ends belong to the key: low equal to high is a single colour, and 0x0100 to 0x01FF is 256
// of them.
struct Key {
    uint16_t low, high;
};

TEST_P(KeyedCopy, EveryWidthMatchesThePixelByPixelDefinition) {
    constexpr int sw = 100, sh = 12, tw = 160, th = 20;
    std::mt19937 random(5);
    for (Key key : {Key{0xF81F, 0xF81F}, Key{0x0100, 0x01FF}}) {
        // Key pixels alone, in runs and scattered, over a busy picture.
        std::vector<uint16_t> source(sw * sh), target(tw * th);
        for (int i = 0; i < sw * sh; ++i) {
            // About a third of the pixels are transparent at random, and columns 41 to 59 always
            // are, a run of 19. Opaque pixels lie from 0x2000 to 0x5FFF, outside both keys, so
            // none turns transparent by chance.
            bool transparent = random() % 3 == 0 || (i % sw > 40 && i % sw < 60);
            source[i] = transparent ? uint16_t(key.low + random() % (key.high - key.low + 1))
                                    : uint16_t(0x2000 + random() % 0x4000);
        }
        for (int i = 0; i < tw * th; ++i) target[i] = uint16_t(random());
        LPDIRECTDRAWSURFACE from = make(sw, sh), to = make(tw, th);
        write(from, source, sw, sh);
        DDCOLORKEY colour_key{key.low, key.high};
        ASSERT_EQ(from->SetColorKey(DDCKEY_SRCBLT, &colour_key), DD_OK);
        for (int width : {1, 7, 15, 16, 17, 31, 32, 33, 47, 64, 65, 100}) {
            // The copy starts at the source's left edge, then ends at its right edge; for width
            // 100 the two are the same.
            for (int left : {0, sw - width}) {
                write(to, target, tw, th);
                RECT rect{left, 2, left + width, 2 + 9};
                int x = 3 + width % 5, y = 4;
                ASSERT_EQ(to->BltFast(x, y, from, &rect, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
                auto shown = test::surface_pixels(to, tw, th);
                int wrong = 0;
                // The whole target is compared, so a pixel written outside the rectangle counts as
                // wrong too. With width 17 from left 83, x is 5: target columns 5 to 21 take
                // source columns 83 to 99. Elsewhere sx and sy may be out of range, and they index
                // the source only inside the rectangle.
                for (int ty = 0; ty < th; ++ty)
                    for (int tx = 0; tx < tw; ++tx) {
                        uint16_t expect = target[ty * tw + tx];
                        int sx = tx - x + left, sy = ty - y + 2;
                        if (tx >= x && tx < x + width && ty >= y && ty < y + 9) {
                            uint16_t p = source[sy * sw + sx];
                            if (p < key.low || p > key.high) expect = p;
                        }
                        wrong += shown[ty * tw + tx] != expect;
                    }
                EXPECT_EQ(wrong, 0) << "width " << width << " from " << left << " key " << key.low;
            }
        }
        from->Release();
        to->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, KeyedCopy, ::testing::Range(size_t{0}, platform::keyed_blend_versions().size()),
                         [](const auto& info) {
                             return std::string(platform::keyed_blend_versions()[info.param].name);
                         });

}  // namespace
