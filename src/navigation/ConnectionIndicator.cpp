/*
 * Rewrites the label each frame from the network service, taking text and colour from one reading
 * of online so the two agree. Without that service the text is emptied.
 */
#include "navigation/ConnectionIndicator.h"

#include "platform/components/ui/Text.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/services/NetworkState.h"

namespace horror {

std::string ConnectionIndicator::labelText(bool online, std::size_t queued) {
  std::string text = online ? kOnline : kOffline;
  // Offline with 3 queued writes appends " · 대기 3"; offline with none keeps the plain mark.
  if (!online && queued > 0) text += " · 대기 " + std::to_string(queued);
  return text;
}

void ConnectionIndicator::onUpdate() {
  Text* t = label.get();
  if (!t) return;
  const NetworkState* net = engine().service<NetworkState>();
  if (!net) {
    t->text.clear();
    return;
  }
  const bool online = net->online();
  t->text = labelText(online, net->queuedWrites());
  t->color = online ? Color{0.38f, 0.75f, 0.5f, 1} : Color{0.88f, 0.38f, 0.38f, 1};
}

HORROR_COMPONENT(ConnectionIndicator) { t.field("label", &ConnectionIndicator::label); }

}  // namespace horror
