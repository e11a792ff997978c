// The hash of the native library's results on the table of
// js/test/kernel-cases.mjs (through tests/python/reference_tool.cpp), for
// the browser page to compare the package's results in Chromium with.
//   node native-kernels.mjs KERNEL_CASES_MJS REFERENCE_TOOL >native-kernels.txt
import { spawnSync } from "node:child_process";
import { pathToFileURL } from "node:url";

const [casesModule, tool] = process.argv.slice(2);
const { hashResults, kernelCases, replyValues, requestLine } =
  await import(pathToFileURL(casesModule).href);
const cases = kernelCases();
const done = spawnSync(tool, { input: `${cases.map(requestLine).join("\n")}\n`,
  maxBuffer: 1 << 28 });
if (done.status !== 0) {
  console.error(`native-kernels: the reference tool failed: ${done.stderr}`);
  process.exit(1);
}
const replies = done.stdout.toString().trim().split("\n").map(replyValues);
console.log(`${cases.length} ${hashResults(replies)}`);
