// "Choose platforms": the destination groups, one card per platform with its delivery mode,
// settings and assisted section, and the reading of the checked cards into targets and
// session credentials.
import { invokeCommand } from "../page/bridge";
import { copyText } from "./clipboard";
import { connectionChecklistPanel } from "./connection-checklists";
import type { PublisherContext } from "./context";
import { button, disclosure, el, labelled } from "./dom";
import { modeLabels, platformLabels, platformOrder } from "./labels";
import { platformVersionPanel, type VersionPanel } from "./version-panel";
import type { Credentials, Mode, Platform, Target } from "./records";

interface GroupSpec {
  title: string;
  hint: string;
  platforms: readonly Platform[];
  open: boolean;
}

const groups: readonly GroupSpec[] = [
  {
    title: "Automatic delivery platforms",
    hint: "Select a platform, then choose a delivery mode. Simulation sends nothing. Live delivery needs your account credentials.",
    platforms: ["wordpress", "wechat", "ghost", "devto", "hashnode"],
    open: true,
  },
  {
    title: "Assisted channels",
    hint: "Copy a snapshot and finish publishing in the platform editor. No platform API token is needed for assisted handoff.",
    platforms: ["zhihu", "linkedin", "medium", "x", "facebook", "instagram", "youtube"],
    open: false,
  },
  {
    title: "Webhooks",
    hint: "Send the same snapshot to one or more configured endpoints, each with its own result.",
    platforms: ["webhook"],
    open: false,
  },
];

function modesOf(platform: Platform): Mode[] {
  if (platform === "webhook") return ["simulation", "webhook"];
  if (platform === "wordpress" || platform === "wechat") return ["simulation", "draft", "assisted"];
  if (platform === "ghost" || platform === "devto" || platform === "hashnode") return ["simulation", "draft", "publish", "assisted"];
  return ["simulation", "assisted"];
}

type FieldKind = "url" | "text" | "password";
interface FieldSpec {
  key: string;
  label: string;
  kind: FieldKind;
}

const settingsFields: Partial<Record<Platform, readonly FieldSpec[]>> = {
  wordpress: [
    { key: "site", label: "Site URL", kind: "url" },
    { key: "user", label: "Username", kind: "text" },
    { key: "secret", label: "Application password - this session only", kind: "password" },
  ],
  ghost: [
    { key: "site", label: "Site URL", kind: "url" },
    { key: "secret", label: "Admin API key (id:secret) - this session only", kind: "password" },
  ],
  devto: [{ key: "secret", label: "API key - this session only", kind: "password" }],
  hashnode: [
    { key: "publication", label: "Publication ID", kind: "text" },
    { key: "secret", label: "Personal access token - this session only", kind: "password" },
  ],
  wechat: [
    { key: "thumbnail", label: "Uploaded thumbnail media ID", kind: "text" },
    { key: "secret", label: "Access token - this session only", kind: "password" },
  ],
};

export const MAX_WEBHOOK_ROWS = 20;

function assistedText(platform: Platform): string {
  if (platform === "instagram" || platform === "youtube") {
    return "Copy this snapshot as a caption or description, then upload your image or video in the platform editor. Sign in there and review before publishing.";
  }
  let text = "Copy the snapshot, open the platform editor and sign in to the destination account. Paste, review and publish there. No API token is needed.";
  if (platform === "linkedin") text += " Direct API publishing requires LinkedIn approval and member authorization.";
  if (platform === "medium") text += " Medium does not accept new API integrations.";
  return text;
}

function input(id: string, kind: FieldKind): HTMLInputElement {
  const field = el("input", { id, attrs: { autocomplete: "off" } });
  field.type = kind;
  field.spellcheck = false;
  return field;
}

interface WebhookRow {
  row: HTMLElement;
  endpoint: HTMLInputElement;
  secret: HTMLInputElement;
}

interface Card {
  platform: Platform;
  element: HTMLElement;
  check: HTMLInputElement;
  mode: HTMLSelectElement;
  state: HTMLElement;
  fields: Map<string, HTMLInputElement>;
  webhookRows: WebhookRow[];
  panel?: VersionPanel;
}

export interface Destinations {
  readTargets(): Target[];
  readCredentials(): Credentials;
  /** Whether any card is checked. */
  anyChecked(): boolean;
  /** Checks a card with `mode`, as a user would, and opens its group. */
  choose(platform: Platform, mode: Mode): void;
  /** The title or Markdown field changed. */
  formChanged(): void;
}

function trimmed(card: Card, key: string): string {
  return card.fields.get(key)?.value.trim() ?? "";
}

function webhookRowsBlock(card: Card): HTMLElement {
  const list = el("div", { id: "publish-webhook-endpoints", className: "publish-webhook-endpoints" });
  const add = button("Add another Webhook");
  // A row added or removed changes the targets as an edit does, so it tells the form the same way.
  const changed = () => list.dispatchEvent(new Event("change", { bubbles: true }));
  const renumber = () => {
    card.webhookRows.forEach((entry, index) => {
      entry.endpoint.id = index === 0 ? "publish-webhook-site" : "";
      entry.secret.id = index === 0 ? "publish-webhook-secret" : "";
    });
  };
  const addRow = () => {
    if (card.webhookRows.length >= MAX_WEBHOOK_ROWS) return undefined;
    const endpoint = input("", "url");
    endpoint.placeholder = "https://hooks.example.com/quorvalex";
    endpoint.classList.add("publish-webhook-endpoint");
    const secret = input("", "password");
    const remove = button("Remove");
    const row = el("div", { className: "publish-webhook-row" },
      labelled("Endpoint URL", endpoint), labelled("Signing secret - this session only", secret), remove);
    const entry: WebhookRow = { row, endpoint, secret };
    remove.addEventListener("click", () => {
      if (card.webhookRows.length <= 1) return;
      card.webhookRows = card.webhookRows.filter((other) => other !== entry);
      row.remove();
      renumber();
      add.focus();
      changed();
    });
    card.webhookRows.push(entry);
    list.append(row);
    renumber();
    return entry;
  };
  add.addEventListener("click", () => {
    const added = addRow();
    added?.endpoint.focus();
    if (added) changed();
  });
  addRow();
  return el("div", { className: "publish-webhook-block" }, list, add);
}

function stateText(card: Card): string {
  if (!card.check.checked) return "Select to configure";
  if (card.mode.value === "simulation") return "Simulation only. Nothing will be sent.";
  if (card.mode.value === "assisted") return "Finish publishing in the platform editor.";
  const values = card.platform === "webhook"
    ? card.webhookRows.map((entry) => entry.endpoint.value)
    : [...card.fields.values()].map((field) => field.value);
  return values.every((value) => value.trim() !== "")
    ? "Settings entered. Connection not verified."
    : "Setup required. Enter your destination settings below.";
}

export function buildDestinations(container: HTMLElement, context: PublisherContext): Destinations {
  const cards = new Map<Platform, Card>();
  const groupOf = new Map<Platform, { details: HTMLDetailsElement; refresh(): void }>();

  const showMode = (card: Card, settings: HTMLElement | undefined, assisted: HTMLElement, checklist: HTMLElement | undefined) => {
    const mode = card.mode.value as Mode;
    assisted.hidden = mode !== "assisted";
    if (!settings) return;
    const siteOnly = mode === "assisted" && (card.platform === "wordpress" || card.platform === "ghost");
    settings.hidden = !(mode === "draft" || mode === "publish" || mode === "webhook" || siteOnly);
    for (const [key, field] of card.fields) field.closest("label")!.hidden = siteOnly && key !== "site";
    if (checklist) checklist.hidden = mode === "assisted";
  };

  const buildCard = (platform: Platform): Card => {
    const name = platformLabels[platform];
    const check = el("input", { id: `publish-${platform}` });
    check.type = "checkbox";
    const mode = el("select", { id: `publish-${platform}-mode`, attrs: { "aria-label": `${name} delivery mode` } });
    for (const value of modesOf(platform)) mode.append(el("option", { text: modeLabels[value], attrs: { value } }));
    const state = el("p", { id: `publish-${platform}-state`, className: "publish-card-state" });
    const element = el("article", { className: "publish-card", attrs: { "data-platform": platform } });
    const card: Card = { platform, element, check, mode, state, fields: new Map(), webhookRows: [] };

    const assisted = el("div", { id: `publish-${platform}-assisted`, className: "publish-assisted" },
      el("p", { className: "card-help", text: assistedText(platform) }));
    const copyMarkdown = button("Copy Markdown");
    copyMarkdown.addEventListener("click", () => {
      void context.run(async () => {
        const { markdown } = context.form();
        const content = context.prepare(markdown).then(() => markdown);
        const written = copyText(content);
        await content;
        await written;
        context.say("Markdown copied. Paste it into the platform editor.");
      });
    });
    assisted.append(copyMarkdown);
    if (platform !== "webhook") {
      card.panel = platformVersionPanel(assisted, platform, context);
      const openEditor = button("Open platform editor");
      openEditor.addEventListener("click", () => {
        void context.run(async () => {
          const endpoint = platform === "wordpress" || platform === "ghost" ? trimmed(card, "site") : "";
          await invokeCommand("publisher_open_editor", { platform, endpoint });
        });
      });
      assisted.append(openEditor);
    }

    let settings: HTMLElement | undefined;
    let checklist: HTMLElement | undefined;
    const refreshState = () => {
      element.classList.toggle("selected", check.checked);
      state.textContent = stateText(card);
      groupOf.get(platform)?.refresh();
    };
    const fields = settingsFields[platform];
    if (fields || platform === "webhook") {
      settings = el("div", { id: `publish-${platform}-settings`, className: "publish-settings" });
      if (platform === "webhook") settings.append(webhookRowsBlock(card));
      for (const field of fields ?? []) {
        const control = input(`publish-${platform}-${field.key}`, field.kind);
        if (field.kind === "url") control.placeholder = "https://";
        card.fields.set(field.key, control);
        settings.append(labelled(field.label, control));
      }
      checklist = connectionChecklistPanel(platform);
      settings.append(checklist);
    }

    element.append(
      el("label", { className: "publish-card-check" }, check, el("span", { text: name })),
      state,
      labelled("Delivery mode", mode, "field publish-card-mode"),
      assisted,
    );
    if (settings) element.append(settings);
    mode.addEventListener("change", () => showMode(card, settings, assisted, checklist));
    for (const type of ["input", "change", "click"]) element.addEventListener(type, refreshState);
    showMode(card, settings, assisted, checklist);
    refreshState();
    return card;
  };

  for (const group of groups) {
    const counter = el("span", { className: "publish-group-counter", text: " — None selected" });
    const details = disclosure(el("summary", {}, `${group.title} · ${group.platforms.length}`, counter), {
      className: "publish-group",
    });
    details.open = group.open;
    const grid = el("div", { className: "publish-card-grid" });
    details.append(el("p", { className: "card-help", text: group.hint }), grid);
    const refresh = () => {
      const checked = group.platforms.filter((platform) => cards.get(platform)?.check.checked).length;
      counter.textContent = checked === 0 ? " — None selected" : ` — ${checked} selected`;
    };
    for (const platform of group.platforms) groupOf.set(platform, { details, refresh });
    container.append(details);
  }
  for (const platform of platformOrder) {
    const card = buildCard(platform);
    cards.set(platform, card);
    const group = groupOf.get(platform)!;
    group.details.querySelector(".publish-card-grid")!.append(card.element);
  }

  const checkedCards = () => platformOrder.map((platform) => cards.get(platform)!).filter((card) => card.check.checked);

  return {
    readTargets() {
      const targets: Target[] = [];
      for (const card of checkedCards()) {
        const mode = card.mode.value as Mode;
        if (card.platform === "webhook") {
          for (const row of card.webhookRows) {
            targets.push({ platform: "webhook", mode, endpoint: row.endpoint.value.trim(), username: "", thumbnail: "" });
          }
          continue;
        }
        targets.push({
          platform: card.platform,
          mode,
          endpoint: card.platform === "wordpress" || card.platform === "ghost" ? trimmed(card, "site") : "",
          username: card.platform === "wordpress" ? trimmed(card, "user") : card.platform === "hashnode" ? trimmed(card, "publication") : "",
          thumbnail: card.platform === "wechat" ? trimmed(card, "thumbnail") : "",
        });
      }
      return targets;
    },
    readCredentials() {
      const secret = (platform: Platform) => trimmed(cards.get(platform)!, "secret");
      const webhookSecrets: Record<string, string> = {};
      for (const row of cards.get("webhook")!.webhookRows) webhookSecrets[row.endpoint.value.trim()] = row.secret.value;
      return {
        wordpress: secret("wordpress"),
        wechat: secret("wechat"),
        webhook_secrets: webhookSecrets,
        ghost: secret("ghost"),
        devto: secret("devto"),
        hashnode: secret("hashnode"),
      };
    },
    anyChecked: () => checkedCards().length > 0,
    choose(platform, mode) {
      const card = cards.get(platform)!;
      card.check.checked = true;
      card.check.dispatchEvent(new Event("change", { bubbles: true }));
      card.mode.value = mode;
      card.mode.dispatchEvent(new Event("change", { bubbles: true }));
      groupOf.get(platform)!.details.open = true;
    },
    formChanged() {
      for (const card of cards.values()) card.panel?.update();
    },
  };
}
