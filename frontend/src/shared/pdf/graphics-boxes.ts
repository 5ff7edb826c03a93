// Painted objects of a page (images and paths) as boxes in page space, read from the
// operator list of the PDF library: the current matrix, the clip box and the saved states
// are followed the way the content stream sets them.
import { runToEnd } from "../run-to-end";
import { cutToClip, IDENTITY, multiply, transformRectangle, type Box, type Matrix } from "./matrix";

export interface PdfGraphicsBox extends Box {
  /** A fill is a filled area that is no rule (shading, a cell's background, a highlight): kept apart from drawings. */
  kind: "image" | "path" | "fill";
  /** For images whose operator gives a pixel size: the pixels that survive the clip. */
  pixelWidth?: number;
  pixelHeight?: number;
}

export interface OperatorListLike {
  fnArray: ArrayLike<number>;
  argsArray: ArrayLike<unknown>;
}

/** The operator codes this walk reads, by the library's own names. */
export type OperatorCodes = Record<
  | "save" | "restore" | "transform" | "paintFormXObjectBegin" | "paintFormXObjectEnd" | "clip" | "eoClip"
  | "paintImageXObject" | "paintInlineImageXObject" | "paintImageMaskXObject" | "constructPath"
  | "paintImageXObjectRepeat" | "paintImageMaskXObjectRepeat" | "paintImageMaskXObjectGroup" | "paintInlineImageXObjectGroup"
  | "stroke" | "closeStroke" | "fillStroke" | "eoFillStroke" | "closeFillStroke" | "closeEOFillStroke" | "fill" | "eoFill",
  number
>;

const MIN_IMAGE_SIDE = 18;
/** The thickest filled bar that is a rule: manuals print a table's head between rules of 2 points. */
export const RULE_THICKNESS = 2.5;
const MIN_IMAGE_SIDE_WITH_FILLS = 0.5;

interface State {
  matrix: Matrix;
  clip: Box | null;
}

export interface GraphicsOptions {
  /** Every filled path counts, and images from half a point. */
  includeFills?: boolean;
  /** Filled paths that are thin enough to be rules count: many writers draw table borders so. The other fills come as fills. */
  ruleFills?: boolean;
}

const isRule = (box: Box) => (box.height < RULE_THICKNESS && box.width > 8) || (box.width < RULE_THICKNESS && box.height > 8);

/** How many coordinates follow each drawing command of the library's path data: move, line, curve, quadratic curve, close. */
const COMMAND_COORDINATES = [2, 2, 6, 4, 0];
const MOVE_TO = 0;

/** The bounds [x0, y0, x1, y1] of each subpath of a path's drawing data, in its own space; none for data of another shape. */
function subpathBounds(data: unknown): [number, number, number, number][] {
  if (!(data instanceof Float32Array)) return [];
  const bounds: [number, number, number, number][] = [];
  let current: [number, number, number, number] | null = null;
  for (let index = 0; index < data.length; ) {
    const command = data[index++]!;
    const count = COMMAND_COORDINATES[command];
    if (count === undefined || index + count > data.length) return [];
    if (command === MOVE_TO && current) {
      bounds.push(current);
      current = null;
    }
    for (let k = 0; k < count; k += 2) {
      const [x, y] = [data[index + k]!, data[index + k + 1]!];
      current = current ? [Math.min(current[0], x), Math.min(current[1], y), Math.max(current[2], x), Math.max(current[3], y)] : [x, y, x, y];
    }
    index += count;
  }
  if (current) bounds.push(current);
  return bounds;
}

function isMatrix(value: unknown): value is Matrix {
  return Array.isArray(value) || ArrayBuffer.isView(value) ? (value as ArrayLike<unknown>).length === 6 : false;
}

type PixelSize = { width: number; height: number } | null;

function sizeOf(image: unknown, width = "width", height = "height"): PixelSize {
  const sized = image as Record<string, unknown> | null | undefined;
  const [w, h] = [sized?.[width], sized?.[height]];
  return typeof w === "number" && typeof h === "number" ? { width: w, height: h } : null;
}

/** One copy of an image: the matrix it adds to the current one, and its pixel size where the operator gives it. */
interface Placement {
  matrix: Matrix;
  pixels: PixelSize;
}

function* repeated(positions: unknown, matrix: (x: number, y: number) => Matrix): Generator<Matrix> {
  if (!ArrayBuffer.isView(positions) && !Array.isArray(positions)) return;
  const xy = positions as ArrayLike<number>;
  for (let index = 0; index + 1 < xy.length; index += 2) yield matrix(xy[index]!, xy[index + 1]!);
}

/**
 * Where an image operator paints: once at the current matrix, or, for the groups the library
 * makes of a run of small or repeated images (bullets, a logo strip, a scan's tiles), once per copy.
 */
function imagePlacements(op: number, args: unknown[], ops: OperatorCodes): Placement[] {
  if (op === ops.paintImageXObject) return [{ matrix: IDENTITY, pixels: sizeOf({ width: args[1], height: args[2] }) }];
  if (op === ops.paintInlineImageXObject || op === ops.paintImageMaskXObject) return [{ matrix: IDENTITY, pixels: sizeOf(args[0]) }];
  if (op === ops.paintImageXObjectRepeat) {
    const [, scaleX, scaleY, positions] = args as [unknown, number, number, unknown];
    return [...repeated(positions, (x, y) => [scaleX, 0, 0, scaleY, x, y])].map((matrix) => ({ matrix, pixels: null }));
  }
  if (op === ops.paintImageMaskXObjectRepeat) {
    const [image, scaleX, skewX, skewY, scaleY, positions] = args as [unknown, number, number, number, number, unknown];
    const pixels = sizeOf(image);
    return [...repeated(positions, (x, y) => [scaleX, skewX, skewY, scaleY, x, y])].map((matrix) => ({ matrix, pixels }));
  }
  const copies = (op === ops.paintImageMaskXObjectGroup ? args[0] : op === ops.paintInlineImageXObjectGroup ? args[1] : null) as
    | { transform?: unknown }[]
    | null;
  if (!Array.isArray(copies)) return [];
  const named = op === ops.paintInlineImageXObjectGroup ? (["w", "h"] as const) : (["width", "height"] as const);
  return copies.filter((copy) => isMatrix(copy?.transform)).map((copy) => ({ matrix: copy.transform as Matrix, pixels: sizeOf(copy, ...named) }));
}

/** How many operations a step of `graphicsBoxSteps` reads before it yields. */
const OPERATIONS_PER_STEP = 1_024;

/**
 * The walk as steps that yield every few operations, so that the import can run a page of a
 * hundred thousand operations in the page's short slices; `graphicsBoxes` runs it at once.
 */
export function* graphicsBoxSteps(
  operatorList: OperatorListLike,
  ops: OperatorCodes,
  viewportTransform: Matrix,
  { includeFills = false, ruleFills = false }: GraphicsOptions = {},
): Generator<void, PdfGraphicsBox[], undefined> {
  const fills = new Set([ops.fill, ops.eoFill]);
  const strokes = new Set([ops.stroke, ops.closeStroke, ops.fillStroke, ops.eoFillStroke, ops.closeFillStroke, ops.closeEOFillStroke]);
  if (includeFills) for (const op of [ops.fill, ops.eoFill]) strokes.add(op);
  const images = new Set([
    ops.paintImageXObject, ops.paintInlineImageXObject, ops.paintImageMaskXObject,
    ops.paintImageXObjectRepeat, ops.paintImageMaskXObjectRepeat, ops.paintImageMaskXObjectGroup, ops.paintInlineImageXObjectGroup,
  ]);
  const minImageSide = includeFills ? MIN_IMAGE_SIDE_WITH_FILLS : MIN_IMAGE_SIDE;
  const boxes: PdfGraphicsBox[] = [];
  const stack: State[] = [];
  let state: State = { matrix: IDENTITY, clip: null };
  let clipPending = false;
  const toPage = (x0: number, y0: number, x1: number, y1: number) =>
    cutToClip(transformRectangle(multiply(viewportTransform, state.matrix), x0, y0, x1, y1), state.clip);

  for (let index = 0; index < operatorList.fnArray.length; index++) {
    if (index % OPERATIONS_PER_STEP === OPERATIONS_PER_STEP - 1) yield;
    const op = operatorList.fnArray[index]!;
    const args = (operatorList.argsArray[index] ?? []) as unknown[];
    if (op === ops.save || op === ops.paintFormXObjectBegin) {
      stack.push(state);
      if (op === ops.paintFormXObjectBegin && isMatrix(args[0])) state = { ...state, matrix: multiply(state.matrix, args[0]) };
    } else if (op === ops.restore || op === ops.paintFormXObjectEnd) {
      state = stack.pop() ?? { matrix: IDENTITY, clip: null };
      clipPending = false;
    } else if (op === ops.transform) {
      state = { ...state, matrix: multiply(state.matrix, args as unknown as Matrix) };
    } else if (op === ops.clip || op === ops.eoClip) {
      clipPending = true;
    } else if (images.has(op)) {
      for (const { matrix, pixels } of imagePlacements(op, args, ops)) {
        const placed = multiply(state.matrix, matrix);
        const whole = transformRectangle(multiply(viewportTransform, placed), 0, 0, 1, 1);
        const box = cutToClip(whole, state.clip);
        if (box.width < minImageSide || box.height < minImageSide) continue;
        const image: PdfGraphicsBox = { ...box, kind: "image" };
        if (pixels) {
          // The share of the image the clip leaves, in pixels.
          image.pixelWidth = whole.width > 0 ? (pixels.width * box.width) / whole.width : 0;
          image.pixelHeight = whole.height > 0 ? (pixels.height * box.height) / whole.height : 0;
        }
        boxes.push(image);
      }
    } else if (op === ops.constructPath) {
      const [paint, data, minMax] = args as [number, unknown, ArrayLike<number> | null | undefined];
      if (!minMax || minMax.length < 4) continue;
      const box = toPage(minMax[0]!, minMax[1]!, minMax[2]!, minMax[3]!);
      if (clipPending) {
        state = { ...state, clip: box };
        clipPending = false;
      }
      if (strokes.has(paint) || (ruleFills && fills.has(paint) && isRule(box))) {
        boxes.push({ ...box, kind: "path" });
      } else if (ruleFills && fills.has(paint)) {
        // One fill may draw a whole table's borders, a rectangle for each.
        const rules = subpathBounds(Array.isArray(data) ? data[0] : undefined)
          .map(([x0, y0, x1, y1]) => toPage(x0, y0, x1, y1))
          .filter(isRule);
        if (rules.length > 0) for (const rule of rules) boxes.push({ ...rule, kind: "path" });
        else boxes.push({ ...box, kind: "fill" });
      }
    }
  }
  return boxes;
}

export function graphicsBoxes(...walk: Parameters<typeof graphicsBoxSteps>): PdfGraphicsBox[] {
  return runToEnd(graphicsBoxSteps(...walk));
}
