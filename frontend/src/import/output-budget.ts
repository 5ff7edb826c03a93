// An import's output counted while it is built: a file whose parts repeat one long text fails
// at the limit, not after the whole table or page exists in memory.
import { utf8Length } from "../shared/conversion-budget";

export class OutputBudget {
  private bytes = 0;

  constructor(
    private readonly limit: number,
    private readonly sentence: string,
  ) {}

  /** Counts `text` (its UTF-8 bytes) and gives it back; throws the sentence past the limit. */
  add(text: string): string {
    this.bytes += utf8Length(text);
    if (this.bytes > this.limit) throw new Error(this.sentence);
    return text;
  }
}
