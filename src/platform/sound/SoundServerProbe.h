// Which sound server answers on the PulseAudio protocol: PulseAudio itself, or PipeWire through
// pipewire-pulse. They take a stream's buffering differently, so the sound service asks.
#pragma once

namespace soundoutput {

enum class SoundServer { Unknown, PulseAudio, PipeWire };

// Asks the kernel which process holds the server's socket (the one libpulse would use: PULSE_SERVER
// when it names a local socket, else the runtime directory's pulse/native) and reads its name.
// Unknown when there is no such socket or its process cannot be seen.
SoundServer FindSoundServer();

const char* SoundServerName(SoundServer server);

}  // namespace soundoutput
