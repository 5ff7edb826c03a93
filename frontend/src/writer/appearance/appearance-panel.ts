// The Appearance panel of the Writer tools bar. Settings live in localStorage and apply
// to the whole page through the root element; a stored value that is not a choice falls
// back to its default, and the cleaned object is written back on every start.
import "./appearance.css";
import {
  appliedStatus, cleanSettings, LIST_SETTINGS, MODES, SKINS, styleVariables, widthLine, type AppearanceSettings,
} from "./appearance-settings";

const STORE_KEY = "quorvalex-appearance-v1";

function readStored(): unknown {
  try {
    return JSON.parse(localStorage.getItem(STORE_KEY) ?? "{}");
  } catch {
    return {};
  }
}

function store(settings: AppearanceSettings): void {
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(settings));
  } catch {
    // Full or unavailable storage: the settings still apply to this page.
  }
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K, className?: string, text?: string,
): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

interface PanelParts {
  modeButtons: Map<string, HTMLButtonElement>;
  skinButtons: Map<string, HTMLButtonElement>;
  lists: Map<string, HTMLSelectElement>;
  widthLine: HTMLElement;
  status: HTMLElement;
}

function apply(settings: AppearanceSettings, parts: PanelParts): void {
  const root = document.documentElement;
  root.dataset.appearanceMode = settings.mode;
  root.dataset.appearanceSkin = settings.skin;
  for (const [name, value] of Object.entries(styleVariables(settings))) root.style.setProperty(name, value);
  for (const [value, button] of parts.modeButtons) button.setAttribute("aria-pressed", String(value === settings.mode));
  for (const [id, button] of parts.skinButtons) button.setAttribute("aria-pressed", String(id === settings.skin));
  for (const [key, list] of parts.lists) list.value = settings[key as keyof AppearanceSettings];
  parts.widthLine.textContent = widthLine(settings);
  const status = appliedStatus(settings);
  parts.status.textContent = status.text;
  parts.status.setAttribute("aria-label", status.label);
  store(settings);
}

function section(title: string, help: string): HTMLElement {
  const made = element("section", "appearance-section");
  made.append(element("h3", undefined, title), element("p", "appearance-help", help));
  return made;
}

function buttonGroup(label: string, className: string): HTMLElement {
  const group = element("div", className);
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", label);
  return group;
}

function livePreview(parts: Pick<PanelParts, "widthLine">): HTMLElement {
  const preview = element("div", "appearance-preview");
  preview.setAttribute("role", "group");
  preview.setAttribute("aria-label", "Live typography preview");
  const head = element("div", "appearance-preview-head");
  head.append(element("h4", undefined, "Live preview"), element("span", undefined, "Changes as you choose"));
  const writing = element("div", "appearance-preview-row writing");
  writing.append(element("span", "appearance-preview-label", "Writing"),
    element("p", undefined, "The quick brown fox jumps over the lazy dog."));
  const reading = element("div", "appearance-preview-row reading");
  reading.append(element("span", "appearance-preview-label", "Reading"),
    element("p", undefined, "A clear page makes longer thoughts easier to follow."));
  const track = element("div", "appearance-width-track");
  track.append(element("span", "appearance-width-bar"));
  preview.append(head, writing, reading, parts.widthLine, track);
  return preview;
}

/** Builds the panel at the end of `toolsBar` and applies (and stores) the settings. */
export function setupAppearancePanel(toolsBar: HTMLElement): void {
  let settings = cleanSettings(readStored());
  const parts: PanelParts = {
    modeButtons: new Map(), skinButtons: new Map(), lists: new Map(),
    widthLine: element("p", "appearance-width-line"), status: element("p", "appearance-status"),
  };
  const change = (key: keyof AppearanceSettings, value: string) => {
    settings = { ...settings, [key]: value };
    apply(settings, parts);
  };

  const panel = element("details", "writer-preferences");
  const summary = element("summary", undefined, "Appearance");
  const body = element("div", "appearance-body");
  body.setAttribute("role", "group");
  body.setAttribute("aria-label", "Appearance settings");

  const colour = section("Color & mood", "See each change across your workspace as soon as you choose it.");
  const modes = buttonGroup("Color mode", "appearance-modes");
  for (const mode of MODES) {
    const button = element("button", undefined, mode.label);
    button.type = "button";
    button.setAttribute("aria-label", `${mode.label} color mode`);
    button.addEventListener("click", () => change("mode", mode.value));
    parts.modeButtons.set(mode.value, button);
    modes.append(button);
  }
  const skins = buttonGroup("Color themes", "appearance-skins");
  for (const skin of SKINS) {
    const button = element("button", "appearance-skin");
    button.type = "button";
    button.setAttribute("aria-label", `${skin.name}: ${skin.description}`);
    const swatch = element("span", "appearance-swatch");
    swatch.setAttribute("aria-hidden", "true");
    for (const colourValue of [skin.accent, skin.soft, skin.ink]) {
      const dot = element("span");
      dot.style.background = colourValue;
      swatch.append(dot);
    }
    const check = element("span", "appearance-check", "✓");
    check.setAttribute("aria-hidden", "true");
    button.append(swatch, element("strong", undefined, skin.name), element("span", "appearance-skin-description", skin.description), check);
    button.addEventListener("click", () => change("skin", skin.id));
    parts.skinButtons.set(skin.id, button);
    skins.append(button);
  }
  colour.append(modes, skins);

  const typography = section("Writing & reading", "Tune source text and rendered pages separately.");
  typography.append(livePreview(parts));
  for (const setting of LIST_SETTINGS) {
    const field = element("label", "appearance-field");
    const list = element("select");
    for (const choice of setting.choices) list.append(new Option(choice.label, choice.value));
    list.addEventListener("change", () => change(setting.key, list.value));
    parts.lists.set(setting.key, list);
    field.append(element("span", undefined, setting.label), list);
    if (setting.help) field.append(element("small", "appearance-help", setting.help));
    typography.append(field);
  }

  parts.status.setAttribute("role", "status");
  parts.status.setAttribute("aria-live", "polite");
  body.append(colour, typography, parts.status);
  panel.append(summary, body);
  toolsBar.append(panel);

  panel.addEventListener("toggle", () => panel.classList.toggle("is-open", panel.open));
  document.addEventListener("pointerdown", (event) => {
    if (panel.open && !panel.contains(event.target as Node)) panel.open = false;
  });
  panel.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || !panel.open) return;
    event.preventDefault();
    panel.open = false;
    summary.focus();
  });
  apply(settings, parts);
}
