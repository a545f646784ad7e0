/*
 * Passes the painter's bytes on unchanged through the page bridge.
 */
#include "web/widget_display.h"

#include "web/page_bridge.h"

namespace keldrane {

void WidgetDisplay::write(const std::string& bytes) {
  page::writeToWidget(bytes);
}

}  // namespace keldrane
