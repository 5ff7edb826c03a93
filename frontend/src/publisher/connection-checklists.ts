// The three setup steps of each platform with settings, shown under its card's fields.
import { disclosure, el } from "./dom";
import type { Platform } from "./records";

export const connectionChecklists: Readonly<Partial<Record<Platform, readonly [string, string, string]>>> = {
  wordpress: [
    "Use your HTTPS WordPress site address, including its subfolder when applicable.",
    "Create an Application Password in your WordPress user profile. Use an account allowed to create posts; do not enter your ordinary login password.",
    "Choose Remote draft for the first delivery, then inspect the draft in WordPress before publishing.",
  ],
  ghost: [
    "Use the HTTPS address of your Ghost site.",
    "Create a custom integration in Ghost settings and copy its Admin API key in id:secret format. A Content API key cannot create posts.",
    "Start with Remote draft. Check the result in Ghost before choosing Publish for later deliveries.",
  ],
  devto: [
    "Create an API key in your DEV account settings and paste it into the API key field.",
    "Choose Remote draft for your first delivery. Publish creates a public article when the account permits it.",
    "Check the article in your DEV dashboard, including images, code blocks and formatting.",
  ],
  hashnode: [
    "Create a personal access token in your Hashnode account settings.",
    "Copy the ID of the publication you are allowed to write to. A publication ID is not its public URL.",
    "Start with Remote draft, then review the article in Hashnode. Choose Publish only when you intend a public post.",
  ],
  wechat: [
    "Confirm that your Official Account has draft API permission and allows the network address used for the request.",
    "Supply a current access token and the media ID of an already uploaded thumbnail. An image URL is not a media ID.",
    "Create a remote draft and finish reviewing it in the Official Account dashboard. This adapter does not perform the final broadcast.",
  ],
  webhook: [
    "Use an HTTPS receiver URL and a separate signing secret for each endpoint.",
    "The receiver must verify the signature, deduplicate the operation and return the matching structured receipt. An HTTP 200 alone does not confirm publication.",
    "Start with a test receiver. After a timeout, check its record before retrying; the first request may already have succeeded.",
  ],
};

export function connectionChecklistPanel(platform: Platform): HTMLDetailsElement {
  const panel = disclosure("Connection checklist", { className: "publish-checklist" });
  const steps = el("ol");
  for (const step of connectionChecklists[platform] ?? []) steps.append(el("li", { text: step }));
  panel.append(
    steps,
    el("p", {
      className: "card-help",
      text: "Credentials stay in this session. Entering settings does not verify the connection. Simulation sends nothing and does not test credentials.",
    }),
  );
  return panel;
}
