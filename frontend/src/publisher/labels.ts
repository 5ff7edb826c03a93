// Names of platforms and delivery states as the workspace shows them.
import type { Mode, Platform } from "./records";

export const platformLabels: Readonly<Record<Platform, string>> = {
  wordpress: "WordPress",
  wechat: "WeChat Official Account",
  zhihu: "Zhihu",
  webhook: "Webhook",
  ghost: "Ghost",
  devto: "DEV Community",
  hashnode: "Hashnode",
  linkedin: "LinkedIn",
  medium: "Medium",
  x: "X",
  facebook: "Facebook",
  instagram: "Instagram",
  youtube: "YouTube",
};

/** Every platform, in the order its card and its targets come. */
export const platformOrder = Object.keys(platformLabels) as Platform[];

const preflightLabels: Partial<Record<Platform, string>> = {
  wordpress: "WordPress",
  ghost: "Ghost",
  devto: "DEV Community",
  hashnode: "Hashnode",
  wechat: "WeChat",
  webhook: "Webhook",
  linkedin: "LinkedIn",
  x: "X",
};

/** The shorter name that the publishing checks use; the display name where there is none,
 * so a check never shows a bare identifier ("medium") beside the named ones. */
export function preflightName(platform: Platform): string {
  return preflightLabels[platform] ?? platformLabels[platform] ?? platform;
}

/** Delivery modes as the mode lists and the results table name them. */
export const modeLabels: Readonly<Record<Mode, string>> = {
  simulation: "Simulation",
  draft: "Remote draft",
  publish: "Publish",
  assisted: "Assisted",
  webhook: "Send to Webhook",
};

export function modeLabel(mode: string): string {
  return modeLabels[mode as Mode] ?? mode;
}

/** A destination's name, for a webhook with its endpoint after the one separator the page uses. */
export function destinationName(platform: Platform, endpoint: string): string {
  const name = platformLabels[platform] ?? platform;
  return platform === "webhook" ? `${name} · ${endpoint}` : name;
}

export const statusLabels: Readonly<Record<string, string>> = {
  queued: "Queued",
  sending: "Sending",
  simulated: "Simulated · nothing sent",
  draft_created: "Remote draft created",
  accepted: "Accepted - publication not confirmed",
  published: "Published - reported by destination",
  needs_review: "Ready for assisted review",
  reviewed: "Marked reviewed",
  failed: "Failed",
  unknown: "Result unknown · check platform",
  cancelled: "Cancelled",
};

export function statusLabel(status: string): string {
  return statusLabels[status] ?? status;
}

export const outcomeGuidance: Readonly<Record<string, string>> = {
  failed: "Check account permissions, credentials and required media. Requeue only after correcting the cause; the original snapshot stays unchanged.",
  unknown: "The result is uncertain. Check the platform or destination receipt first. Do not send a duplicate. Mark reviewed only after checking.",
  accepted: "The destination accepted the request but has not confirmed publication. Check its status; do not resend the content.",
  draft_created: "A remote draft exists. Open the platform editor to review it and publish when ready.",
  needs_review: "Copy the prepared content, finish in the official editor and verify the result before marking reviewed.",
  reviewed: "Marked reviewed by you. This is not independent confirmation that the article is public.",
  simulated: "Simulation completed locally. No article was sent.",
  published: "The destination reported publication. Verify the public article on the platform.",
  cancelled: "This delivery was cancelled. Requeue only if you still want to send the original snapshot.",
};
