/*
 * Builds the application context from the asset bundle linked into the executable and from the
 * configuration, on a thread made just for that. The caller and the thread share one ContextJob on
 * the caller's stack, which works because the caller joins the thread before it reads the result
 * or returns. Damaged assets, exceptions and a failed thread start come back as error text.
 */
#include "app/context.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

// Declared as arrays so that the names themselves are addresses; end minus begin is the bundle's
// size in bytes.
extern "C" const unsigned char quorvalex_assets_begin[];
extern "C" const unsigned char quorvalex_assets_end[];

namespace quorvalex_desktop {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

using ContextResult = quorvalex_core::Result<AppContext, std::string>;

struct ContextJob {
  std::optional<ContextResult> result;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // An exception that left a thread's start function would end the whole program.
  try {
    job->result.emplace(generated_context());
  } catch (const std::exception& fault) {
    job->result.emplace(quorvalex_core::err(std::string(fault.what())));
  }
  return nullptr;
}

}  // namespace

ContextResult generated_context() {
  auto assets = quorvalex_platform::AssetTable::from_bundle(
      quorvalex_assets_begin, static_cast<std::size_t>(quorvalex_assets_end - quorvalex_assets_begin));
  if (!assets) return quorvalex_core::err(std::move(assets).error());
  AppContext context;
  context.assets.emplace(std::move(assets).value());
  context.content_security_policy = quorvalex_config::content_security_policy();
  context.updates = quorvalex_config::update_settings();
  return context;
}

ContextResult build_context_on_own_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  int failed = pthread_create(&thread, &attributes, &build_context, &job);
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error number and does not set errno.
  if (failed != 0) {
    return quorvalex_core::err("the context thread could not be started: " + std::string(std::strerror(failed)));
  }
  pthread_join(thread, nullptr);
  if (!job.result) return quorvalex_core::err(std::string("the context thread ended without a context"));
  return std::move(*job.result);
}

}  // namespace quorvalex_desktop
