// The appearance settings: their choices, how a stored object is cleaned, and what the
// page's root element receives for a set of settings.

export interface Choice {
  value: string;
  label: string;
}

export interface ListSetting {
  key: "size" | "writerFont" | "readerFont" | "width" | "spacing";
  label: string;
  choices: readonly Choice[];
  help?: string;
}

export interface Skin {
  id: string;
  name: string;
  description: string;
  accent: string;
  soft: string;
  ink: string;
  quote: string;
}

export const LIST_SETTINGS: readonly ListSetting[] = [
  {
    key: "size",
    label: "Text size",
    choices: [
      { value: "15", label: "Standard" },
      { value: "17", label: "Comfortable" },
      { value: "19", label: "Large" },
      { value: "21", label: "Extra large" },
      { value: "24", label: "Very large" },
      { value: "28", label: "Maximum" },
    ],
  },
  {
    key: "writerFont",
    label: "Writing font",
    choices: [
      { value: "mono", label: "Mono" },
      { value: "sans", label: "Sans" },
      { value: "serif", label: "Serif" },
    ],
  },
  {
    key: "readerFont",
    label: "Reading font",
    choices: [
      { value: "serif", label: "Serif" },
      { value: "sans", label: "Sans" },
      { value: "mono", label: "Mono" },
    ],
  },
  {
    key: "width",
    label: "Reading text width",
    choices: [
      { value: "680", label: "Narrow · 680 px" },
      { value: "800", label: "Standard · 800 px" },
      { value: "1040", label: "Wide · 1,040 px" },
    ],
    help: "Narrow keeps lines shorter; wide fits more words.",
  },
  {
    key: "spacing",
    label: "Line spacing",
    choices: [
      { value: "1.6", label: "Compact" },
      { value: "1.8", label: "Standard" },
      { value: "2", label: "Relaxed" },
    ],
  },
];

export const MODES: readonly Choice[] = [
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
  { value: "system", label: "System" },
];

export const SKINS: readonly Skin[] = [
  { id: "paper", name: "Paper", description: "Warm editorial green", accent: "#436450", soft: "#e1e7db", ink: "#314f3b", quote: "#90a386" },
  { id: "grove", name: "Grove", description: "Quiet botanical sage", accent: "#526b46", soft: "#e4eadc", ink: "#354a2d", quote: "#91a47e" },
  { id: "harbor", name: "Harbor", description: "Cool blue slate", accent: "#456779", soft: "#e1eaf0", ink: "#304c5b", quote: "#83a7b6" },
  { id: "ember", name: "Ember", description: "Warm terracotta", accent: "#975b42", soft: "#f1e3d9", ink: "#70402f", quote: "#bd927b" },
];

export interface AppearanceSettings {
  size: string;
  writerFont: string;
  readerFont: string;
  width: string;
  spacing: string;
  mode: string;
  skin: string;
}

export const SETTING_KEYS = ["size", "writerFont", "readerFont", "width", "spacing", "mode", "skin"] as const;

function allowed(key: keyof AppearanceSettings): readonly string[] {
  if (key === "mode") return MODES.map((mode) => mode.value);
  if (key === "skin") return SKINS.map((skin) => skin.id);
  return LIST_SETTINGS.find((setting) => setting.key === key)!.choices.map((choice) => choice.value);
}

const DEFAULTS: AppearanceSettings = {
  size: "15", writerFont: "mono", readerFont: "serif", width: "680", spacing: "1.8", mode: "light", skin: "paper",
};

/** Every setting of `stored` that is exactly one of its values, the default for the rest; keys in order. */
export function cleanSettings(stored: unknown): AppearanceSettings {
  const source = typeof stored === "object" && stored !== null && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const clean = {} as AppearanceSettings;
  for (const key of SETTING_KEYS) {
    const value = source[key];
    clean[key] = typeof value === "string" && allowed(key).includes(value) ? value : DEFAULTS[key];
  }
  return clean;
}

const FONTS: Record<string, string> = { mono: "var(--font-mono)", sans: "var(--font-ui)", serif: "var(--font-prose)" };
const PREVIEW_WIDTHS: Record<string, string> = { "680": "66%", "800": "82%" };
const WIDTH_NAMES: Record<string, string> = { "680": "Narrow", "800": "Standard", "1040": "Wide" };

/** The root element's style variables for `settings`. */
export function styleVariables(settings: AppearanceSettings): Record<string, string> {
  const size = Number(settings.size);
  const writerFont = FONTS[settings.writerFont] ?? FONTS.mono;
  const readerFont = FONTS[settings.readerFont] ?? FONTS.serif;
  return {
    "--writer-font-size": `${size}px`,
    "--reader-font-size": `${size + 3}px`,
    "--writer-font": writerFont,
    "--reader-font": readerFont,
    "--reader-width": `${settings.width}px`,
    "--writer-line-height": settings.spacing,
    "--appearance-preview-writing-size": `${size}px`,
    "--appearance-preview-writing-font": writerFont,
    "--appearance-preview-reading-size": `${size + 3}px`,
    "--appearance-preview-reading-font": readerFont,
    "--appearance-preview-line-height": settings.spacing,
    "--appearance-preview-width": PREVIEW_WIDTHS[settings.width] ?? "100%",
  };
}

export function widthLine(settings: AppearanceSettings): string {
  return `Reading width · ${WIDTH_NAMES[settings.width] ?? "Narrow"}`;
}

/** The panel's status text and its accessible label. */
export function appliedStatus(settings: AppearanceSettings): { text: string; label: string } {
  const skin = SKINS.find((candidate) => candidate.id === settings.skin) ?? SKINS[0];
  const mode = MODES.find((candidate) => candidate.value === settings.mode) ?? MODES[0];
  return {
    text: `Preview: ${skin.name} · ${mode.label}`,
    label: `${skin.name} ${mode.label} appearance applied. Your document and exports are unchanged.`,
  };
}
