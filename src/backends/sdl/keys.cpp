/*
 * Translates one SDL key press into the Windows virtual key the program expects, without keeping
 * any state. A key is looked up first by its place on the keypad, then by the symbol SDL gives it,
 * and 0 comes out when neither matches. The test for the screen-switching keys stands apart from
 * that translation: key_down in the backend asks it first, so Alt+Enter is not also posted as
 * VK_RETURN.
 */
#include "backends/sdl/keys.h"

namespace sdl {

namespace {

// The keypad as Windows sends it: with Num Lock off its digits are the
// cursor block's keys (so its arrows steer like the cursor keys), with Num
// Lock on they are VK_NUMPAD0 to VK_NUMPAD9. Found by the key's place, which
// does not change with Num Lock.
WPARAM keypad_virtual_key(SDL_Scancode place, bool num_lock) {
    struct KeypadKey {
        SDL_Scancode place;
        WPARAM num_lock_off, num_lock_on;
    };
    // Keys with the same code in both columns, such as Enter and the operators, ignore Num Lock.
    static constexpr KeypadKey keypad[] = {
        {SDL_SCANCODE_KP_0, VK_INSERT, VK_NUMPAD0},
        {SDL_SCANCODE_KP_1, VK_END, VK_NUMPAD1},
        {SDL_SCANCODE_KP_2, VK_DOWN, VK_NUMPAD2},
        {SDL_SCANCODE_KP_3, VK_NEXT, VK_NUMPAD3},
        {SDL_SCANCODE_KP_4, VK_LEFT, VK_NUMPAD4},
        {SDL_SCANCODE_KP_5, VK_CLEAR, VK_NUMPAD5},
        {SDL_SCANCODE_KP_6, VK_RIGHT, VK_NUMPAD6},
        {SDL_SCANCODE_KP_7, VK_HOME, VK_NUMPAD7},
        {SDL_SCANCODE_KP_8, VK_UP, VK_NUMPAD8},
        {SDL_SCANCODE_KP_9, VK_PRIOR, VK_NUMPAD9},
        {SDL_SCANCODE_KP_PERIOD, VK_DELETE, VK_DECIMAL},
        {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, VK_DIVIDE},
        {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, VK_MULTIPLY},
        {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, VK_SUBTRACT},
        {SDL_SCANCODE_KP_PLUS, VK_ADD, VK_ADD},
        {SDL_SCANCODE_KP_ENTER, VK_RETURN, VK_RETURN},
    };
    for (const auto& key : keypad)
        if (key.place == place) return num_lock ? key.num_lock_on : key.num_lock_off;
    // No virtual key in the table is 0, so 0 can tell the caller to go on with the key's symbol.
    return 0;
}

}  // namespace

WPARAM virtual_key(const SDL_Keysym& keysym) {
    // The mask leaves a nonzero value while Num Lock is on: keypad 4 then gives VK_NUMPAD4,
    // otherwise VK_LEFT.
    if (WPARAM key = keypad_virtual_key(keysym.scancode, keysym.mod & KMOD_NUM)) return key;
    SDL_Keycode key = keysym.sym;
    // SDL's letters are lower-case characters, Windows' codes the capitals: SDLK_c is 2 past
    // SDLK_a and gives 'C'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    switch (key) {
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

bool switches_screen(const SDL_Keysym& keysym) {
    bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
    // F11 counts with any modifier, Enter only with an Alt held.
    return keysym.sym == SDLK_F11 || (enter && (keysym.mod & KMOD_ALT));
}

}  // namespace sdl
