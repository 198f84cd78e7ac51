// The PC speaker of the SDL backend: a square wave on the sound card, whose
// device is open only around the tones.
#include "screen/services.h"
#include "sdl/sdlwindow.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// Peak of the square wave: a modest level, a square wave sounds loud.
constexpr int16_t toneamplitude = 3000;

// The sound card is looked for once, after the first frame is shown; when
// one is there, its device is open only from a tone until shortly after the
// last: SDL keeps an open device's thread feeding it silence even while
// paused, which would wake an idle editor a hundred times a second.
bool audiotried = false;
bool audioavailable = false;
SDL_AudioDeviceID audiodevice = 0;
int audiorate = 0;
// When the last tone stopped; the device closes audiolinger later.
BackendClock::time_point silentsince;
constexpr auto audiolinger = std::chrono::milliseconds(500);
// Phase advance of the tone per sample, a full period being 2^32; 0 is silence.
std::atomic<uint32_t> tonestep{0};
uint32_t tonephase = 0;

void SDLCALL filltone(void*, Uint8* stream, int length) {
    auto* samples = reinterpret_cast<int16_t*>(stream);
    int count = length / static_cast<int>(sizeof(int16_t));
    uint32_t step = tonestep.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        if (step == 0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = (tonephase & 0x80000000u) ? -toneamplitude : toneamplitude;
        tonephase += step;
    }
}

// Opens the default output for the tones, paused; 0 when it cannot.
SDL_AudioDeviceID openaudiodevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = filltone;
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device != 0 && obtained.freq <= 0) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (device != 0)
        audiorate = obtained.freq;
    return device;
}

void closeaudiodevice() {
    if (audiodevice == 0)
        return;
    SDL_CloseAudioDevice(audiodevice);
    audiodevice = 0;
}

// Sets up SDL's audio if a device can be opened; without one it is shut
// down again, so that nothing of it stays running.
void openaudio() {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioDeviceID device = openaudiodevice();
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_CloseAudioDevice(device);
    audioavailable = true;
}

} // namespace

// Opening the sound card, or finding there is none, can take longer than all
// the rest of the start-up (with no card SDL spends a tenth of a second
// giving up), so the first query does it once the screen is shown, or the
// first tone if that comes earlier.
void openaudioonce() {
    if (audiotried || !window)
        return;
    audiotried = true;
    openaudio();
    timeaudio(audioavailable);
}

void closeaudio() {
    nosound();
    closeaudiodevice();
    audiotried = false;
    audioavailable = false;
}

void audioidle(std::optional<BackendClock::time_point>& deadline) {
    // A device that has been silent a while is closed; until then the wait
    // ends in time to close it.
    if (audiodevice == 0 || tonestep.load(std::memory_order_relaxed) != 0)
        return;
    auto closing = silentsince + audiolinger;
    if (BackendClock::now() >= closing)
        closeaudiodevice();
    else
        deadline = deadline ? std::min(*deadline, closing) : closing;
}

void sound(int frequency_hz) {
    openaudioonce();
    if (!audioavailable)
        return;
    if (frequency_hz <= 0) {
        nosound();
        return;
    }
    if (audiodevice == 0) {
        QuietStandardError quiet;
        audiodevice = openaudiodevice();
        if (audiodevice == 0)
            return;
    }
    uint64_t frequency = std::min(frequency_hz, audiorate / 2);
    tonestep.store(static_cast<uint32_t>((frequency << 32) / static_cast<uint64_t>(audiorate)),
                   std::memory_order_relaxed);
    SDL_PauseAudioDevice(audiodevice, 0);
}

void nosound() {
    tonestep.store(0, std::memory_order_relaxed);
    if (audiodevice != 0) {
        SDL_PauseAudioDevice(audiodevice, 1);
        silentsince = BackendClock::now();
    }
}
