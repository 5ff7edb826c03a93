// The network route of every engine request, and "Check route", which probes a platform over
// it without sending content or credentials.
import type { PublisherContext } from "./context";
import { button, disclosure, el, labelled } from "./dom";
import type { Network, NetworkCheckResult, Route, Target } from "./records";

/** Probed by "Check route": a public site that answers HTTPS. */
export const ROUTE_CHECK_SITE = "https://demo.ghost.io";

export interface NetworkForm {
  readNetworkSettings(): Network;
}

export function buildNetworkForm(before: HTMLElement, context: PublisherContext): NetworkForm {
  const mode = el("select", { id: "publish-network-mode" });
  for (const [value, text] of [["system", "System"], ["direct", "Direct"], ["custom", "Custom proxy"]]) {
    mode.append(el("option", { text, attrs: { value: value! } }));
  }
  const field = (id: string, type: string) => {
    const made = el("input", { id, attrs: { autocomplete: "off" } });
    made.type = type;
    made.spellcheck = false;
    return made;
  };
  const proxy = field("publish-network-proxy", "url");
  proxy.placeholder = "http://127.0.0.1:8080";
  const user = field("publish-network-user", "text");
  const password = field("publish-network-password", "password");
  const proxyFields = el("div", { className: "publish-network-proxy" },
    labelled("Proxy URL", proxy), labelled("Proxy username", user), labelled("Proxy password", password));
  const check = button("Check route", { id: "publish-network-check" });
  const message = el("p", { id: "publish-network-message", className: "card-help", attrs: { role: "status", "aria-live": "polite" } });

  const section = disclosure("Network settings", { className: "publish-network" });
  section.append(el("h3", { text: "Network route" }), labelled("Route", mode), proxyFields, el("div", { className: "button-row" }, check), message);
  before.before(section);

  const showProxy = () => { proxyFields.hidden = mode.value !== "custom"; };
  mode.addEventListener("change", showProxy);
  showProxy();

  const readNetworkSettings = (): Network => ({
    mode: mode.value as Route,
    proxy: proxy.value.trim(),
    username: user.value.trim(),
    password: password.value.trim(),
    overrides: {},
  });

  check.addEventListener("click", () => {
    void context.run(async () => {
      const target: Target = { platform: "ghost", mode: "simulation", endpoint: ROUTE_CHECK_SITE, username: "", thumbnail: "" };
      const reply = await context.send<NetworkCheckResult>({ op: "network_check", target, network: readNetworkSettings() });
      message.textContent = reply.message ?? (reply.reachable ? "Route is reachable." : "Route check failed.");
    });
  });
  return { readNetworkSettings };
}
