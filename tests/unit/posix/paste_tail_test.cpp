// The tail of a paste at the hand-back: read and dropped up to the paste's end
// marker, however the terminal splits it, and no further than the limits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "posix/key_sources.h"

namespace keldrane {
namespace {

using namespace std::chrono_literals;

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(ends_[0]);
    closeWriteEnd();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int readEnd() const { return ends_[0]; }
  // Returns nothing because a failing ASSERT leaves its function with a plain return, which only a
  // void function allows.
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriteEnd() {
    // The test may have closed this end already; the -1 keeps the destructor from closing the same
    // number twice.
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }
  // What is left unread, without waiting.
  std::string unread() {
    ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    // The read end stays nonblocking from here on, so this belongs after the drop under test,
    // which has to wait on a blocking pipe.
    std::string left;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(ends_[0], buffer, sizeof buffer)) > 0) left.append(buffer, got);
    return left;
  }

 private:
  int ends_[2] = {-1, -1};
};

// Far longer than the 50 ms between chunks, so that a slow machine does not turn an expected end
// marker into a timeout.
constexpr PasteTailLimits kPatient{.quietMs = 10'000, .totalMs = 20'000, .maxBytes = 1L << 20};

struct Case {
  const char* name;
  bool open;                        // the decoded keys end inside a paste
  std::vector<std::string> chunks;  // the first there at once, each later one 50 ms after
  PasteTailEnd end;
};

TEST(PasteTail, IsDroppedToItsEndMarkerWhereverTheReadsSplitIt) {
  // The marker that ends a paste is Esc [201~. In the split case its bytes arrive as "Esc [20" and
  // "1~", so a partial match has to survive from one read to the next. In the last case the
  // unfinished "Esc [2" is followed by a new Esc, where the match must start over.
  const std::vector<Case> cases = {
      {"no paste: what arrived goes, nothing is awaited", false, {"abc"}, PasteTailEnd::noPaste},
      {"no paste, nothing typed", false, {}, PasteTailEnd::noPaste},
      {"open, its end already there", true, {"touch a\r\x1b[201~"}, PasteTailEnd::endMarker},
      {"open, its end split", true, {"touch a\r\x1b[20", "1~"}, PasteTailEnd::endMarker},
      {"open, its end after a gap",
       true,
       {"touch a\r", "touch b\r", "\x1b[201~"},
       PasteTailEnd::endMarker},
      {"a paste that begins among the unread bytes",
       false,
       {"0\x1b[200~touch a\r", "touch b\r\x1b[201~"},
       PasteTailEnd::endMarker},
      {"no end in a begin marker or a near one",
       true,
       {"\x1b[200~\x1b[20x~\x1b[2", "\x1b[201~"},
       PasteTailEnd::endMarker},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    Pipe pipe;
    // The first chunk is written before the drop starts, so the case that awaits nothing still
    // finds its bytes.
    if (!row.chunks.empty()) pipe.write(row.chunks.front());
    std::thread later([&] {
      for (std::size_t i = 1; i < row.chunks.size(); ++i) {
        std::this_thread::sleep_for(50ms);
        pipe.write(row.chunks[i]);
      }
    });
    EXPECT_EQ(dropPasteTail(pipe.readEnd(), row.open, kPatient), row.end);
    // Joining first makes sure that the later chunks are all in the pipe; a drop that ended too
    // early then leaves bytes for the next check to find.
    later.join();
    EXPECT_EQ(pipe.unread(), "") << "the drop stopped before the paste's end";
  }
}

TEST(PasteTail, StopsAtItsLimits) {
  {
    SCOPED_TRACE("a paste whose end never comes");
    Pipe pipe;
    pipe.write("touch a\r");
    // The write end stays open, so the silence of 50 ms is what ends the drop, not the end of the
    // file.
    EXPECT_EQ(dropPasteTail(pipe.readEnd(), true, {.quietMs = 50}), PasteTailEnd::quiet);
  }
  {
    SCOPED_TRACE("the terminal gone");
    Pipe pipe;
    pipe.write("touch a\r");
    pipe.closeWriteEnd();
    EXPECT_EQ(dropPasteTail(pipe.readEnd(), true, kPatient), PasteTailEnd::closed);
  }
  {
    SCOPED_TRACE("more bytes than the bound");
    Pipe pipe;
    // Written whole before anything reads, so it must fit in the pipe; it is four times the 8 KiB
    // bound.
    pipe.write(std::string(32 * 1024, 'x'));
    EXPECT_EQ(dropPasteTail(pipe.readEnd(), true, {.quietMs = 10'000, .maxBytes = 8 * 1024}),
              PasteTailEnd::limit);
  }
  {
    SCOPED_TRACE("a paste that trickles without end");
    Pipe pipe;
    std::atomic<bool> done{false};
    // A byte about every 5 ms keeps the 10 s of quiet from ever passing, so the total of 200 ms
    // has to end the drop, after some 40 bytes at most.
    std::thread trickle([&] {
      while (!done) {
        pipe.write("x");
        std::this_thread::sleep_for(5ms);
      }
    });
    EXPECT_EQ(dropPasteTail(pipe.readEnd(), true, {.quietMs = 10'000, .totalMs = 200}),
              PasteTailEnd::limit);
    // The flag must be set before the join, or the writing loop would never end.
    done = true;
    trickle.join();
  }
}

}  // namespace
}  // namespace keldrane
