// Whether the course database answers, as the last requests found it, and how many
// writes wait for it: what the navigation screen's indicator shows. Provided only when
// the database is on the network (a local database has nothing to wait for).
#pragma once

#include <cstddef>

namespace horror {

class NetworkState {
 public:
  virtual ~NetworkState() = default;
  // False from a request that got no answer until one gets an answer again.
  virtual bool online() const = 0;
  // Writes kept in the local store that the database has not taken yet.
  virtual std::size_t queuedWrites() const = 0;
  // The local store was just emptied (a reset): the writes still waiting are kept in it
  // again at once, so that a reset made offline loses none of them.
  virtual void storeWiped() {}
};

}  // namespace horror
