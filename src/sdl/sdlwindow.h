// What the files of the SDL backend share: the window and how the screen is
// presented in it, the sound card's idle life, and the quieting of libraries
// that talk on standard error. Only the backend's own files include this.
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>

using BackendClock = std::chrono::steady_clock;

// The editor's window, nullptr while the display is closed.
extern SDL_Window* window;
// The window contents need presenting: the framebuffer changed or the window
// was exposed or resized.
extern bool stale;

// Shows the framebuffer letterboxed in the window (sdlwindow.cpp).
void present();
// Gives the window pado's icon, once; called when the first frame is shown.
void seticononce();
// Borderless full screen on the window's display and back.
void togglefullscreen();
// Window coordinates to mouse units; false outside the screen (on the black
// bars), where a press must not land on the nearest edge.
bool tomouse(int windowx, int windowy, int16_t& x, int16_t& y);
// Puts the mouse cursor's visibility in line with the cursor counter.
void applycursor();
// Resets the input state for a newly opened window (sdlinput.cpp).
void resetinput();
// The button and every key are up now, as when the window loses the
// keyboard: called when a box or dialog over the window has ended, whose
// input the window never saw (its releases among it).
void releaseinput();

// The sound card (sdlaudio.cpp). Looked for once, after the first frame is
// shown, or at the first tone if that comes earlier.
void openaudioonce();
// Closes the audio device and forgets the sound card, with the window.
void closeaudio();
// Called by an idle wait: closes a device that has been silent a while, and
// otherwise brings the deadline forward to when it will be closed.
void audioidle(std::optional<BackendClock::time_point>& deadline);

// Timing hooks of the timing build (bench only); empty in the editor.
void timepress();
void timedelay(int requested_ms, BackendClock::time_point began);
void timeaudio(bool opened);

// Silences the standard error stream while it lives. The libraries SDL loads
// to probe for a display or a sound card (Wayland, ALSA) print their own
// complaints there when they find none; the editor reports what matters itself.
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved;
};
