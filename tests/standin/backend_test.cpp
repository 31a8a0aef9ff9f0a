// The backend's table as use_backend takes it: a table that leaves a slot
// empty that it must fill stops the program at once with a line naming the
// slot, and a table that leaves empty what it may gets the stand-in's
// defaults, so that no call of the stand-in meets an empty slot.
#include <gtest/gtest.h>

#include <string>

#include "backends/virtual_time/virtual_time.h"
#include "standin/backend.h"

namespace {

// A table with every slot filled, each doing nothing.
platform::Backend full_table() {
    platform::Backend table{};
    table.create_window = [](const char*, int, int) { return true; };
    table.show_window = [](bool) {};
    table.destroy_window = [] {};
    table.set_window_icon = [](const unsigned char*, size_t) {};
    table.set_cursor_visible = [](bool) {};
    table.pump_events = [] {};
    table.wait_for_input = [](DWORD) { return false; };
    table.counter = [] { return int64_t{7}; };
    table.sleep = [](DWORD) {};
    table.run_thread = [](std::function<void()>) {};
    table.display_565 = [] { return false; };
    table.pitch_padding_bytes = [] { return 2; };
    table.present = [](const platform::Frame&, bool) {};
    table.display_released = [](const platform::Frame&) {};
    table.surface_restored = [](uint16_t*, int, int, int, bool) {};
    table.message_box = [](const char*, const char*, UINT) {};
    table.debug_text = [](const char*) {};
    table.audio_open = [](int, int*) { return true; };
    table.audio_start = [](platform::AudioPull, void*) {};
    table.audio_stop = [] {};
    table.audio_catch_up = [] {};
    table.audio_close = [] {};
    table.raise_thread_priority = [] {};
    return table;
}

class BackendTable : public ::testing::Test {
protected:
    void TearDown() override { virtual_time::install(); }
};

using BackendTableDeathTest = BackendTable;

// One broken backend for each slot it must fill.
TEST_F(BackendTableDeathTest, ASlotLeftEmptyThatMustBeFilledStopsWithItsName) {
    struct Broken {
        const char* slot;
        void (*empty)(platform::Backend&);
    };
    const Broken broken[] = {
#define MORVANE_EMPTIED(slot) {#slot, [](platform::Backend& table) { table.slot = nullptr; }},
        MORVANE_MUST_FILL(MORVANE_EMPTIED)
#undef MORVANE_EMPTIED
    };
    for (const Broken& b : broken) {
        platform::Backend table = full_table();
        b.empty(table);
        EXPECT_EXIT(platform::use_backend(table), testing::KilledBySignal(SIGABRT),
                    std::string("^morvane: the backend leaves ") + b.slot + " empty\n$")
            << b.slot;
    }
    // The first one missing is named, in the table's order.
    platform::Backend table = full_table();
    table.audio_close = nullptr;
    table.present = nullptr;
    EXPECT_DEATH(platform::use_backend(table), "^morvane: the backend leaves present empty\n$");
}

TEST_F(BackendTable, WhatMayBeLeftEmptyGetsTheStandInsDefaults) {
    platform::Backend table = full_table();
#define MORVANE_EMPTIED(slot) table.slot = nullptr;
    MORVANE_MAY_LEAVE_EMPTY(MORVANE_EMPTIED)
#undef MORVANE_EMPTIED
    platform::use_backend(table);
    const platform::Backend& in_use = platform::backend();
#define MORVANE_FILLED(slot) EXPECT_TRUE(in_use.slot) << #slot;
    MORVANE_MUST_FILL(MORVANE_FILLED)
    MORVANE_MAY_LEAVE_EMPTY(MORVANE_FILLED)
#undef MORVANE_FILLED
    EXPECT_EQ(in_use.create_window, table.create_window) << "what the backend fills is its own";
    EXPECT_TRUE(in_use.display_565()) << "5-6-5";
    EXPECT_EQ(in_use.pitch_padding_bytes(), 0) << "rows packed";
    int64_t before = in_use.counter();
    in_use.sleep(2);
    EXPECT_GE(in_use.counter() - before, 2 * platform::counts_per_second / 1000)
        << "the system's clock and a real sleep";
}

TEST_F(BackendTable, WhatTheBackendFillsStaysItsOwn) {
    platform::use_backend(full_table());
    EXPECT_EQ(platform::counter_now(), 7);
    EXPECT_FALSE(platform::backend().display_565());
    EXPECT_EQ(platform::backend().pitch_padding_bytes(), 2);
}

}  // namespace
