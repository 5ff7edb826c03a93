/*
 * Checks when a Guarded value becomes poisoned and what lock and try_lock answer then. An
 * exception that leaves while a guard is held poisons the state; one that was already under way
 * when the guard was taken does not.
 */
#include "quorvalex_platform/guarded.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace quorvalex_platform {
namespace {

TEST(Guarded, AnExceptionLeavingTheCriticalSectionPoisonsTheState) {
  Guarded<int> state(1);
  {
    auto guard = state.lock();
    ASSERT_TRUE(guard.ok());
    **guard = 2;
  }
  EXPECT_THROW(
      {
        auto guard = state.lock();
        **guard = 3;
        throw std::runtime_error("fault inside");
      },
      std::runtime_error);
  auto after = state.lock();
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), LockFailure::Poisoned);
  // The failure outlasts the throwing guard and shows through both ways of locking.
  EXPECT_EQ(state.try_lock().error(), LockFailure::Poisoned);
}

TEST(Guarded, AGuardTakenDuringUnwindingOfAnOuterFaultDoesNotPoison) {
  // A lock taken and released inside a destructor that runs while another
  // exception unwinds has not failed itself.
  Guarded<int> state(0);
  struct UsesStateWhenDestroyed {
    Guarded<int>& state;
    ~UsesStateWhenDestroyed() {
      auto guard = state.lock();
      if (guard.ok()) **guard = 7;
    }
  };
  try {
    // Destroyed while the exception below unwinds, so its lock is taken with that exception in
    // flight; the 7 shows that it succeeded.
    UsesStateWhenDestroyed user{state};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  auto guard = state.lock();
  ASSERT_TRUE(guard.ok());
  EXPECT_EQ(**guard, 7);
}

TEST(Guarded, TryLockAnswersBusyWhileAnotherThreadHoldsIt) {
  Guarded<int> state(0);
  auto held = state.lock();
  ASSERT_TRUE(held.ok());
  auto other = std::async(std::launch::async, [&] { return state.try_lock().ok() ? 0 : 1; });
  EXPECT_EQ(other.get(), 1);
}

}  // namespace
}  // namespace quorvalex_platform
