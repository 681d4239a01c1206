// The subscribers of a service object that tells of every change of its
// value: numbered callbacks, told in the order they came; a callback may
// subscribe or unsubscribe (itself or others) while it is being told.
#pragma once

#include <functional>
#include <map>
#include <vector>

namespace kelvo::native {

class Listeners {
 public:
  using Listener = std::function<void()>;

  int subscribe(Listener listener) {
    listeners_.emplace(nextId_, std::move(listener));
    return nextId_++;
  }
  void unsubscribe(int id) { listeners_.erase(id); }
  void clear() { listeners_.clear(); }

  void notify() {
    std::vector<int> ids;
    for (const auto& entry : listeners_) ids.push_back(entry.first);
    for (int id : ids) {
      const auto found = listeners_.find(id);
      if (found == listeners_.end()) continue;  // unsubscribed meanwhile
      const Listener listener = found->second;  // it may unsubscribe itself
      listener();
    }
  }

 private:
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace kelvo::native
