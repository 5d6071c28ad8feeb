// Runs Khronos's glTF validator on a .glb or .gltf file (resources beside it
// read from its folder) and prints its counts and every message above info.
// Exit status 0 when it reports no error, 1 otherwise.
//
//   node validate_gltf.js VALIDATOR_MODULE_DIR FILE
const fs = require('fs');
const path = require('path');

const [moduleDir, file] = process.argv.slice(2);
const validator = require(path.resolve(moduleDir, 'gltf-validator'));

const folder = path.dirname(file);
const options = {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
        new Promise((resolve, reject) => {
            fs.readFile(path.join(folder, decodeURIComponent(uri)), (error, data) =>
                error ? reject(error.toString()) : resolve(new Uint8Array(data)));
        }),
};

validator.validateBytes(new Uint8Array(fs.readFileSync(file)), options).then((report) => {
    const issues = report.issues;
    console.log(`${options.uri}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos, ${issues.numHints} hints`);
    for (const message of issues.messages)
        if (message.severity <= 1)
            console.log(`  ${message.severity === 0 ? 'error' : 'warning'} ${message.code}: ${message.message} (${message.pointer || ''})`);
    process.exit(issues.numErrors === 0 ? 0 : 1);
}, (error) => {
    console.log(`${options.uri}: the validator failed: ${error}`);
    process.exit(1);
});
