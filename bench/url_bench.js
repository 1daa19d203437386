// The Node.js side of url_bench: parses the same inputs with the WHATWG URL class that Node.js
// ships (new URL, then .href), in blocks that url_bench asks for.
//   node url_bench.js CLIENT_ADDRESSES_FILE URLTESTDATA_JSON
// Reads the inputs as url_bench does and drops those that new URL refuses, writing for each
// set "skip SET INDEX..." with their indices (so that url_bench drops them too and both sides
// parse the same inputs); warms up, writes "ready VERSION", then answers each line
// "SET SECONDS" on standard input (SET is client or wpt) with
// "PARSES_PER_SECOND HREF_LENGTH_PER_PASS" (an href is ASCII: its length is its size in bytes).
'use strict';

const fs = require('fs');
const readline = require('readline');

const [clientFile, wptFile] = process.argv.slice(2);

// One address a line; empty lines are skipped, every other line is taken as it stands.
function clientInputs(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter((line) => line !== '')
      .map((line) => [line, undefined]);
}

// The cases of urltestdata.json that do not expect a failure, each with its base (undefined for
// none: new URL(input, undefined) is new URL(input)).
function wptInputs(file) {
  return JSON.parse(fs.readFileSync(file, 'utf8'))
      .filter((entry) => typeof entry === 'object' && entry.failure !== true)
      .map((entry) => [entry.input, typeof entry.base === 'string' ? entry.base : undefined]);
}

function parseOrNull(input, base) {
  try {
    return new URL(input, base);
  } catch {
    return null;
  }
}

const sets = {client: clientInputs(clientFile), wpt: wptInputs(wptFile)};
for (const [name, inputs] of Object.entries(sets)) {
  const kept = [];
  const refused = [];
  inputs.forEach((entry, index) => {
    if (parseOrNull(...entry)) kept.push(entry);
    else refused.push(index);
  });
  process.stdout.write(`skip ${name}${refused.map((index) => ` ${index}`).join('')}\n`);
  sets[name] = kept;
}

function pass(inputs) {
  let hrefLength = 0;
  for (const [input, base] of inputs) {
    hrefLength += new URL(input, base).href.length;
  }
  return hrefLength;
}

function measure(inputs, seconds) {
  const hrefLength = pass(inputs);
  let parsed = 0;
  const start = process.hrtime.bigint();
  const limit = BigInt(Math.round(seconds * 1e9));
  let elapsed;
  do {
    pass(inputs);
    parsed += inputs.length;
    elapsed = process.hrtime.bigint() - start;
  } while (elapsed < limit);
  return [parsed / (Number(elapsed) / 1e9), hrefLength];
}

for (const inputs of Object.values(sets)) measure(inputs, 0.5);
process.stdout.write(`ready ${process.version}\n`);

readline.createInterface({input: process.stdin}).on('line', (line) => {
  const [set, seconds] = line.split(' ');
  const [rate, hrefLength] = measure(sets[set], Number(seconds));
  process.stdout.write(`${rate.toFixed(0)} ${hrefLength}\n`);
});
