#pragma once
// The platform adapters: what each platform can do, and one remote delivery
// in draft or publish mode. WordPress and WeChat drafts are made here; Ghost,
// DEV and Hashnode go to the article APIs (overseas.hpp).

#include "quorvalex_publisher/records.hpp"
#include "quorvalex_publisher/transport.hpp"

namespace quorvalex_publisher {

// The fixed capability table.
AdapterCapabilities adapter(Platform platform);

// Sends the target's draft or post. Never fails as a call: bad credentials
// and network trouble come back as the delivery's status and sentence.
Delivery deliver(const Target& target, const Job& job, const Credentials& credentials,
                 Transport& transport);

// The WeChat draft address with the token in its query. Never logged, shown
// or stored: the token is a live credential.
std::string wechat_draft_url(std::string_view access_token);

}  // namespace quorvalex_publisher
