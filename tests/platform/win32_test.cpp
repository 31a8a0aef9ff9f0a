// The Win32 subset: messages, resources, the icon, threads.
#include <atomic>

#include "platform/ico.h"
#include "support.h"

namespace {

class Win32 : public test::Fresh {};

TEST_F(Win32, GetMessageWaitsForScriptedInput) {
    test::open_window();
    headless::script_key(250, VK_DOWN);
    MSG msg;
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM(VK_DOWN));
    EXPECT_EQ(headless::now_ms(), 250);
}

TEST_F(Win32, EmptyPeeksMoveTheVirtualClock) {
    MSG msg;
    // Each empty peek costs one virtual millisecond, so five of them read 5, and the Sleep(15)
    // that follows must bring the clock to exactly 20.
    for (int i = 0; i < 5; ++i) PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(headless::now_ms(), 5);
    Sleep(15);
    EXPECT_EQ(headless::now_ms(), 20);
}

TEST_F(Win32, ResourcesAreFoundByIdAndType) {
    headless::set_resource(700, {1, 2, 3});
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(700), RT_RCDATA);
    ASSERT_TRUE(found);
    EXPECT_EQ(SizeofResource(module, found), 3u);
    EXPECT_EQ(static_cast<unsigned char*>(LockResource(LoadResource(module, found)))[2], 3);
    EXPECT_FALSE(FindResourceA(module, MAKEINTRESOURCEA(700), RT_GROUP_ICON));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LockResource(LoadResource(module, nullptr)), nullptr);
}

TEST_F(Win32, PriorityClassNeedsAProcessHandle) {
    // Static, because a lambda must be without captures to convert to a thread function pointer
    // and so can reach no local variable. The loop at the end keeps the test from returning before
    // the thread has run.
    static std::atomic<bool> ran{false};
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { ran = true; return 0; }, nullptr, 0, nullptr);
    EXPECT_FALSE(SetPriorityClass(thread, HIGH_PRIORITY_CLASS));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
    while (!ran) Sleep(0);
}

// Builds an icon file with a single 32-bit entry. For size 16 the pixels take 1024 bytes and the
// one-bit mask, its rows padded to four bytes, takes 64; the image starts at byte 22, after a
// 6-byte header and a 16-byte entry.
std::vector<unsigned char> icon_file(int size, uint32_t top_left, uint32_t bottom_left) {
    std::vector<unsigned char> out;
    auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    uint32_t pixels = size * size * 4, mask = ((size + 31) / 32) * 4 * size;
    put16(0); put16(1); put16(1);
    out.push_back(uint8_t(size)); out.push_back(uint8_t(size)); out.push_back(0); out.push_back(0);
    put16(1); put16(32); put32(40 + pixels + mask); put32(22);
    // The bitmap header gives twice the height because it counts the colour rows and the mask rows
    // together.
    put32(40); put32(size); put32(size * 2); put16(1); put16(32); put32(0); put32(pixels + mask);
    put32(0); put32(0); put32(0); put32(0);
    // Rows go in bottom first, so top_left is written with the last row; a decoder that did not
    // turn the image over would swap the two marked pixels.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) put32(x == 0 && y == 0 ? top_left : x == 0 && y == size - 1 ? bottom_left : 0);
    out.resize(out.size() + mask);
    return out;
}

TEST(Icon, LargestEntryTopRowFirst) {
    auto file = icon_file(16, 0xFF112233, 0x80445566);
    platform::IconImage image;
    ASSERT_TRUE(platform::decode_icon(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.argb[0], 0xFF112233u);
    EXPECT_EQ(image.argb[15 * 16], 0x80445566u);
    // The whole file is 1150 bytes; cutting 300 removes the 64 mask bytes and 236 bytes of pixels.
    file.resize(file.size() - 300);
    EXPECT_FALSE(platform::decode_icon(file.data(), file.size(), image)) << "cut short";
}

}  // namespace
