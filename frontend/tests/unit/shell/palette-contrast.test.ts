// Every colour theme, light and dark, read from the style sheets themselves: each theme sets
// its own surfaces, and text keeps at least 4.5:1 on every surface it is drawn on.
import { readFileSync } from "node:fs";
import { expect, test } from "vitest";

const source = (path: string) => readFileSync(new URL(`../../../src/${path}`, import.meta.url), "utf8");
const sheets = source("shell/styles/palette.css") + source("writer/appearance/appearance.css");

type Palette = Record<string, [string, string]>;

/** The light-dark roles of each rule block whose selector is `selector`. */
function roles(selector: string): Palette {
  const found: Palette = {};
  const escaped = selector.replace(/[[\]"]/g, "\\$&");
  for (const block of sheets.matchAll(new RegExp(`${escaped}\\s*\\{([^}]*)\\}`, "g"))) {
    for (const [, name, light, dark] of block[1]!.matchAll(/--([a-z-]+):\s*light-dark\((#[0-9a-f]{3,6}),\s*(#[0-9a-f]{3,6})\)/g)) {
      found[name!] = [light!, dark!];
    }
  }
  return found;
}

const paper = roles(":root");
const skins: Record<string, Palette> = {
  paper,
  grove: { ...paper, ...roles(':root[data-appearance-skin="grove"]') },
  harbor: { ...paper, ...roles(':root[data-appearance-skin="harbor"]') },
  ember: { ...paper, ...roles(':root[data-appearance-skin="ember"]') },
};

function luminance(hex: string): number {
  const digits = hex.length === 4 ? [...hex.slice(1)].map((d) => d + d) : [hex.slice(1, 3), hex.slice(3, 5), hex.slice(5, 7)];
  const [r, g, b] = digits.map((pair) => {
    const c = parseInt(pair, 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}

function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light! + 0.05) / (dark! + 0.05);
}

/** Text roles and the surfaces each is drawn on. */
const PAIRS: [string, string[]][] = [
  ["text", ["bg", "panel", "control", "code", "hover", "selected", "accent-soft", "selection"]],
  ["muted", ["bg", "panel", "control", "code", "hover"]],
  ["accent-strong", ["bg", "panel", "control", "accent-soft", "selected", "code"]],
  ["accent", ["control", "code"]],
  ["on-accent", ["accent", "accent-strong"]],
  ["warning-text", ["warning"]],
  ["danger-text", ["danger", "panel", "control"]],
];

// The surfaces that used to keep Paper's values under every theme.
const OWN_SURFACES = ["bg", "panel", "control", "text", "muted", "line", "hover", "selected", "accent", "on-accent"];

test.each(Object.keys(skins))("the %s theme keeps text at 4.5:1 or more, light and dark", (skin) => {
  const palette = skins[skin]!;
  const low: string[] = [];
  for (const [mode, index] of [["light", 0], ["dark", 1]] as const) {
    for (const [text, surfaces] of PAIRS) {
      for (const surface of surfaces) {
        const ratio = contrast(palette[text]![index], palette[surface]![index]);
        if (ratio < 4.5) low.push(`${mode} ${text} on ${surface}: ${ratio.toFixed(2)}`);
      }
    }
  }
  expect(low).toEqual([]);
});

test.each(["grove", "harbor", "ember"])("the %s theme has dark surfaces of its own", (skin) => {
  const own = roles(`:root[data-appearance-skin="${skin}"]`);
  expect(OWN_SURFACES.filter((role) => !own[role] || own[role][1] === paper[role]![1])).toEqual([]);
});
