#pragma once
// The managed states of the program, one per type, registered once at
// start-up before any window exists and alive until the process ends.
//
//   states.manage<Requests>();          // start-up only
//   Requests& requests = states.get<Requests>();
//
// Registering a type twice or asking for an unregistered one is a
// programming error and throws std::logic_error.

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace quorvalex_platform {

class StateTable {
 public:
  template <class T, class... Args>
  T& manage(Args&&... args) {
    auto [slot, inserted] = states_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) throw std::logic_error(std::string("state registered twice: ") + typeid(T).name());
    auto state = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *state;
    slot->second = std::move(state);
    return ref;
  }

  template <class T>
  T& get() const {
    auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) throw std::logic_error(std::string("state not registered: ") + typeid(T).name());
    return *static_cast<T*>(found->second.get());
  }

  template <class T>
  bool has() const {
    return states_.contains(std::type_index(typeid(T)));
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace quorvalex_platform
