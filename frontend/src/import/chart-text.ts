// A chart part's words as one line: its title, its series' names and its category names,
// as Word and PowerPoint store them beside the chart's cached values.
import { descendants } from "./xml/xml-lookups";

function texts(root: Element | undefined, name: string): string[] {
  return root ? descendants(root, null, name).map((element) => (element.textContent ?? "").trim()).filter((text) => text !== "") : [];
}

function unique(values: readonly string[]): string[] {
  return [...new Set(values)];
}

/** "Title: series, series; category, category", unescaped; empty for a chart without words. */
export function chartSummary(chart: Document): string {
  const title = texts(descendants(chart, null, "title")[0], "t").join(" ") || texts(descendants(chart, null, "title")[0], "v").join(" ");
  const series = descendants(chart, null, "ser");
  const names = unique(series.flatMap((entry) => texts(descendants(entry, null, "tx")[0], "v").slice(0, 1)));
  const categories = unique(texts(descendants(series[0] ?? chart.documentElement, null, "cat")[0], "v"));
  const lists = [names, categories].filter((list) => list.length > 0).map((list) => list.join(", "));
  return [title, lists.join("; ")].filter((text) => text !== "").join(": ");
}
