#pragma once
// What the program asks of the page (web_library.js). Strings are UTF-8 unless said otherwise;
// pointers are into the program's memory and valid only during the call.

#include <cstddef>
#include <cstdint>

extern "C" {
// Hands control to the browser for `ms` milliseconds (negative: until input), or until the page
// delivers input. The program's stack is suspended meanwhile (Asyncify).
void quorvelin_wait(double ms);
// Draws what changed of a frame. `canvas`: the frame scaled to the canvas's device pixels
// (WebScreen::LayOut), 4 bytes R, G, B, A, rows top to bottom. `layout`: the frame's width and
// height, its changed area (x, y, width, height), the canvas's
// width and height (0 before the page gave them), its changed area, the cursor's column and
// row (-1: hidden), and 1 when characters or their colours changed (0: only the blink). The
// screen's characters are asked for only when wanted (quorvelin_text), not handed with each frame.
void quorvelin_present(const uint8_t* canvas, const int32_t* layout);
// The program wrote its application file: the DOS name (ASCII) and the file's exact bytes.
void quorvelin_file_written(const char* name, const uint8_t* bytes, size_t length);
// The program could not write its application file (`report`: the run-time error): its DOS name
// and the bytes it would have had, for the visitor to keep.
void quorvelin_file_unsaved(const char* name, const uint8_t* bytes, size_t length,
                            const char* report);
// Sends the application file to the site's submit_url; the program waits for the answer
// (Asyncify). 1 when the board took it, with the name it saved it as in `saved` (a DOS name, at
// most `size` - 1 bytes; empty: the board did not say); 0 when it did not.
int quorvelin_submit(const char* name, const uint8_t* bytes, size_t length, char* saved,
                     size_t size);
// The URL the site's settings name for sending the application file to; empty: none.
void quorvelin_set_submit_url(const char* url);
// A message the program prints for the user (a bad setting, a run-time error report).
void quorvelin_message(const char* message);
// A note for the visitor while the program runs (an address parameter left alone).
void quorvelin_note(const char* note);
// The host object the page passes back to every quorvelin_* export.
void quorvelin_attach(void* host);
// Web Audio: whether the browser has it; start unsigned 8-bit mono output at `rate` Hz (the page
// then asks quorvelin_audio_render for blocks); stop it.
int quorvelin_audio_available();
int quorvelin_audio_open(uint32_t rate);
void quorvelin_audio_close();
}
