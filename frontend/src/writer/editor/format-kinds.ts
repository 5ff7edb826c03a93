// The eight format kinds with their toolbar labels and keyboard shortcuts, in toolbar order.

export type FormatKind = "bold" | "italic" | "heading" | "list" | "quote" | "code" | "link" | "math";

export interface FormatButton {
  kind: FormatKind;
  label: string;
  /** Shortcut as shown in the button title, "Mod" standing for the platform's modifier. */
  shortcut?: string;
  /** The same shortcut as a key binding. */
  key?: string;
}

export const formatButtons: readonly FormatButton[] = [
  { kind: "bold", label: "Bold", shortcut: "Mod-B", key: "Mod-b" },
  { kind: "italic", label: "Italic", shortcut: "Mod-I", key: "Mod-i" },
  { kind: "heading", label: "Heading" },
  { kind: "list", label: "List" },
  { kind: "quote", label: "Quote" },
  { kind: "code", label: "Code", shortcut: "Mod-Shift-C", key: "Mod-Shift-c" },
  { kind: "link", label: "Link", shortcut: "Mod-K", key: "Mod-k" },
  { kind: "math", label: "Formula" },
];

export interface InlineMarkers {
  open: string;
  close: string;
  placeholder: string;
}

export const inlineMarkers: Readonly<Record<"bold" | "italic" | "code" | "link" | "math", InlineMarkers>> = {
  bold: { open: "**", close: "**", placeholder: "bold text" },
  italic: { open: "*", close: "*", placeholder: "emphasis" },
  code: { open: "`", close: "`", placeholder: "code" },
  link: { open: "[", close: "](https://)", placeholder: "link text" },
  math: { open: "$", close: "$", placeholder: "x^2" },
};

export const linePrefixes: Readonly<Record<"heading" | "list" | "quote", string>> = {
  heading: "## ",
  list: "- ",
  quote: "> ",
};
