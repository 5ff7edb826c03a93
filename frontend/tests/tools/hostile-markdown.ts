// Markdown shapes that real files contain and that make the Writer's grammar do work out of all
// proportion to their size: runs of definitions in one paragraph (exported notes), quotes and
// lists nested thousands deep, long runs of brackets, links and unpaired emphasis marks.
export interface HostileMarkdown {
  /** What it is, for a report. */
  shape: string;
  name: string;
  text: string;
}

const definitions = (count: number, between: string) => Array.from({ length: count }, (_, k) => `[^${k + 1}]: Note ${k + 1}`).join(between);

export function hostileMarkdown(): HostileMarkdown[] {
  return [
    { shape: "20,000 lines of definitions in one paragraph", name: "definitions.md", text: definitions(20_000, "\n") },
    { shape: "20,000 definitions a blank line apart", name: "definitions-apart.md", text: definitions(20_000, "\n\n") },
    { shape: "a 5,000-deep block quote", name: "quote-5000.md", text: `${">".repeat(5_000)} deep` },
    { shape: "a 20,000-deep block quote", name: "quote-20000.md", text: `${">".repeat(20_000)} deep` },
    { shape: "a 20,000-deep list", name: "list-20000.md", text: `${"- ".repeat(20_000)}deep` },
    { shape: "a list 1,000 deep, an item a line", name: "list-lines-1000.md", text: Array.from({ length: 1_000 }, (_, k) => `${"  ".repeat(k)}- item ${k}`).join("\n") },
    { shape: "[ × 30,000 then ] × 30,000", name: "brackets.md", text: `${"[".repeat(30_000)}${"]".repeat(30_000)}` },
    { shape: "[a](b) × 20,000", name: "links.md", text: "[a](b) ".repeat(20_000) },
    { shape: "a* × 50,000", name: "stars.md", text: "a* ".repeat(50_000) },
    { shape: "_a × 50,000", name: "underscores.md", text: "_a ".repeat(50_000) },
    { shape: "unpaired a* and b_ on 20,000 lines", name: "unpaired.md", text: "a* b_ a* b_ a*\n".repeat(20_000) },
    { shape: "[a](b × 13,000, no blank between", name: "destinations.md", text: "[a](b".repeat(13_000) },
  ];
}
