#pragma once

namespace keldrane {

// The standard descriptors by name, for the layers that include no system header.
inline constexpr int kStandardOutputFd = 1;
inline constexpr int kStandardErrorFd = 2;

// Which standard streams the program was started without. A closed one is
// opened on /dev/null, so that no file the program opens later (the wake
// pipe, the terminal) takes its number and is mistaken for it.
struct StandardStreams {
  bool inputClosed = false;
  bool outputClosed = false;

  // Where printed text goes: -1 for a closed standard output, so that the
  // first write fails with EBADF as on the closed descriptor itself.
  int outputFd() const;
};

// Call before anything else opens a file.
StandardStreams makeStandardStreamsValid();

}  // namespace keldrane
