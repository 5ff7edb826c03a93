#pragma once
// Managed state: a value behind a mutex that is marked poisoned when an
// exception leaves a critical section, so later users learn that the value
// may be half-changed instead of silently using it.
//
//   struct Requests : Guarded<Queue> { using Guarded::Guarded; };
//   auto queue = requests.lock();
//   if (!queue.ok()) return reply.fail("Document requests are unavailable.");
//   queue.value()->entries.push_back(...);
//
// A guard releases the mutex when it goes out of scope.

#include <exception>
#include <mutex>
#include <utility>

#include "quorvalex_core/result.hpp"

namespace quorvalex_platform {

enum class LockFailure {
  Poisoned,  // an exception left a critical section earlier
  Busy,      // try_lock only: another holder has it now
};

template <class T>
class Guarded {
 public:
  class Guard {
   public:
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->poisoned_ = true;
      }
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    Guard(Guarded* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  using LockResult = quorvalex_core::Result<Guard, LockFailure>;

  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the mutex; a poisoned state releases it at once.
  LockResult lock() { return checked(std::unique_lock<std::mutex>(mutex_)); }

  // Never waits: Busy when someone else holds it.
  LockResult try_lock() {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return quorvalex_core::err(LockFailure::Busy);
    return checked(std::move(lock));
  }

 private:
  LockResult checked(std::unique_lock<std::mutex> lock) {
    if (poisoned_) return quorvalex_core::err(LockFailure::Poisoned);
    return Guard(this, std::move(lock));
  }

  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

}  // namespace quorvalex_platform
