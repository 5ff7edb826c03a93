// The text the editor shows when the page starts.
export const WELCOME_TEXT = [
  "# A little room to think",
  "",
  "Good writing begins with a clear space and a single idea.",
  "",
  "## Start with what matters",
  "",
  "Put your thoughts on the page. The structure can follow.",
  "",
  "> Make room for the words that only you can write.",
  "",
  "## A quieter workflow",
  "",
  "- Write without distractions",
  "- Inspect Markdown in Split view",
  "- Save your work on your own device",
  "",
].join("\n");
