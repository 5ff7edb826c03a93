declare module "virtual:pdf-font-coverage" {
  /** Sorted, disjoint, non-adjacent inclusive code-point ranges. */
  const ranges: readonly (readonly [number, number])[];
  export default ranges;
}
