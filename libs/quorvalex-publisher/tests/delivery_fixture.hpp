#pragma once
// A delivery test: one platform peer on 127.0.0.1 (with the test CA), a
// direct route and the real HTTP transport aimed at the peer.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "network_peers.hpp"
#include "quorvalex_publisher/transport.hpp"

namespace quorvalex_publisher::testing {

class DeliveryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ca_ = new TestCa(); }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }
  static const TestCa& ca() { return *ca_; }

  // A job whose snapshot holds `targets`.
  static Job job(const Target& target, std::vector<Target> more = {}) {
    Job job;
    job.submission = {"job-1", "Hello", "# Hi", {target}};
    for (auto& t : more) job.submission.targets.push_back(std::move(t));
    return job;
  }

  PlatformPeer peer{ca()};
  network::Network direct{network::Route::direct, "", "", "", {}};
  std::unique_ptr<HttpTransport> transport = std::make_unique<HttpTransport>(direct, peer.hooks());

 private:
  static inline TestCa* ca_ = nullptr;
};

inline std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quorvalex_publisher::testing
