/*
 * Line-end bytes bypass put(), and the column restarts at 1.
 */
#include "screen/screen_outputs.h"

#include "charset/control_codes.h"

namespace keldrane {

void PrintStream::endLine() {
  stream_->put(kCarriageReturn);
  stream_->put(kLineFeed);
  column_ = 1;
}

}  // namespace keldrane
