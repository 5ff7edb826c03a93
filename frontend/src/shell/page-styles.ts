// The page's own style sheet goes in from the main module, before anything is laid out, so that
// its font stacks are trimmed to this desktop before they are first used: a sheet linked from the
// markup can be styled while the module is still compiling, and that pass looks up every family
// of the full stacks, installed or not, for each size and weight of the window.
import pageStyles from "./styles/index.css?inline";

export function addPageStyles(): void {
  const style = document.createElement("style");
  style.textContent = pageStyles;
  // Ahead of the areas' own sheets, in the order one linked sheet had them.
  document.head.prepend(style);
}
