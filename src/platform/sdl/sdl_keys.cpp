/*
 * Translates SDL key events into the terms of the shared PC keyboard rules, which then decide what
 * a press types. keystrokeFor puts together the physical place from the scancode, the layout's
 * character from the keycode and the held modifiers from the bit mask, and passes them on with the
 * typed text. isModifierKey needs the place alone. No state is kept between calls, so each press
 * is judged by itself.
 */
#include "platform/sdl/sdl_keys.hpp"

namespace trazolin {
namespace {

using P = KeyPlace;

// Runs of keys are mapped by their distance from the first key of the run, the rest by name. The
// arithmetic holds only while KeyPlace lists those runs in SDL's order without gaps, so reordering
// that enum breaks it without a compile error.
KeyPlace placeOf(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<KeyPlace>(static_cast<int>(P::a) + (scancode - SDL_SCANCODE_A));
    }
    // SDL puts 0 after 9, as on the keyboard's top row: SDL_SCANCODE_0 is 9 past SDL_SCANCODE_1,
    // so digit1 + 9 has to be digit0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        return static_cast<KeyPlace>(static_cast<int>(P::digit1) + (scancode - SDL_SCANCODE_1));
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return static_cast<KeyPlace>(static_cast<int>(P::f1) + (scancode - SDL_SCANCODE_F1));
    }
    // The keypad run has the same order, 1 to 9 and then 0, so keypad0 must follow keypad9.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
        return static_cast<KeyPlace>(static_cast<int>(P::keypad1) + (scancode - SDL_SCANCODE_KP_1));
    }
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return P::escape;
        case SDL_SCANCODE_MINUS: return P::minus;
        case SDL_SCANCODE_EQUALS: return P::equals;
        case SDL_SCANCODE_BACKSPACE: return P::backspace;
        case SDL_SCANCODE_TAB: return P::tab;
        case SDL_SCANCODE_LEFTBRACKET: return P::leftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return P::rightBracket;
        case SDL_SCANCODE_RETURN: return P::enter;
        case SDL_SCANCODE_SEMICOLON: return P::semicolon;
        case SDL_SCANCODE_APOSTROPHE: return P::apostrophe;
        case SDL_SCANCODE_GRAVE: return P::grave;
        case SDL_SCANCODE_BACKSLASH: return P::backslash;
        case SDL_SCANCODE_NONUSHASH: return P::nonUsHash;
        case SDL_SCANCODE_COMMA: return P::comma;
        case SDL_SCANCODE_PERIOD: return P::period;
        case SDL_SCANCODE_SLASH: return P::slash;
        case SDL_SCANCODE_SPACE: return P::space;
        case SDL_SCANCODE_NONUSBACKSLASH: return P::nonUsBackslash;
        case SDL_SCANCODE_KP_PERIOD: return P::keypadPeriod;
        case SDL_SCANCODE_KP_DIVIDE: return P::keypadDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return P::keypadMultiply;
        case SDL_SCANCODE_KP_MINUS: return P::keypadMinus;
        case SDL_SCANCODE_KP_PLUS: return P::keypadPlus;
        case SDL_SCANCODE_KP_ENTER: return P::keypadEnter;
        case SDL_SCANCODE_INSERT: return P::insert;
        case SDL_SCANCODE_HOME: return P::home;
        case SDL_SCANCODE_PAGEUP: return P::pageUp;
        case SDL_SCANCODE_DELETE: return P::del;
        case SDL_SCANCODE_END: return P::end;
        case SDL_SCANCODE_PAGEDOWN: return P::pageDown;
        case SDL_SCANCODE_RIGHT: return P::right;
        case SDL_SCANCODE_LEFT: return P::left;
        case SDL_SCANCODE_DOWN: return P::down;
        case SDL_SCANCODE_UP: return P::up;
        case SDL_SCANCODE_PRINTSCREEN: return P::printScreen;
        case SDL_SCANCODE_PAUSE: return P::pause;
        case SDL_SCANCODE_LCTRL: return P::leftCtrl;
        case SDL_SCANCODE_RCTRL: return P::rightCtrl;
        case SDL_SCANCODE_LSHIFT: return P::leftShift;
        case SDL_SCANCODE_RSHIFT: return P::rightShift;
        case SDL_SCANCODE_LALT: return P::leftAlt;
        case SDL_SCANCODE_RALT: return P::rightAlt;
        case SDL_SCANCODE_LGUI: return P::leftSystem;
        case SDL_SCANCODE_RGUI: return P::rightSystem;
        case SDL_SCANCODE_MODE: return P::modeSwitch;
        case SDL_SCANCODE_APPLICATION: return P::menu;
        case SDL_SCANCODE_CAPSLOCK: return P::capsLock;
        case SDL_SCANCODE_NUMLOCKCLEAR: return P::numLock;
        case SDL_SCANCODE_SCROLLLOCK: return P::scrollLock;
        // Keys without a place here, such as media keys, end up as unknown rather than as a
        // neighbour's place.
        default: return P::unknown;
    }
}

// Each KMOD mask for Shift, Ctrl and Alt covers the left and right key together, so either one
// sets the flag.
KeyModifiers modifiersOf(std::uint16_t mod) {
    KeyModifiers modifiers;
    modifiers.shift = (mod & KMOD_SHIFT) != 0;
    modifiers.ctrl = (mod & KMOD_CTRL) != 0;
    modifiers.alt = (mod & KMOD_ALT) != 0;
    // The right Alt key sets both alt and rightAlt, which lets the rules tell it from the left
    // one.
    modifiers.rightAlt = (mod & KMOD_RALT) != 0;
    modifiers.altGr = (mod & KMOD_MODE) != 0;
    modifiers.numLock = (mod & KMOD_NUM) != 0;
    return modifiers;
}

// SDL names a key that types a character by that character; others carry a mark bit.
char32_t layoutCharacterOf(SDL_Keycode keycode) {
    // SDLK_a is 0x61 and comes back as 'a'; SDLK_F1 has the mark bit set and gives 0, meaning no
    // character.
    return (keycode & SDLK_SCANCODE_MASK) != 0 ? 0 : static_cast<char32_t>(keycode);
}

} // namespace

// The braces build a PlacedKeyPress, so this calls the shared overload and not itself.
std::optional<Keystroke> keystrokeFor(const KeyPress& press) {
    return keystrokeFor(PlacedKeyPress{placeOf(press.scancode), layoutCharacterOf(press.keycode),
                                       modifiersOf(press.modifiers), press.text});
}

bool isModifierKey(SDL_Scancode scancode) { return isModifierKey(placeOf(scancode)); }

} // namespace trazolin
