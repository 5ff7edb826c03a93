// markdown-it's own inline image rule, which the export inlining wraps.
declare module "markdown-it/lib/rules_inline/image.mjs" {
  import type { StateInline } from "markdown-it";
  export default function image(state: StateInline, silent: boolean): boolean;
}
