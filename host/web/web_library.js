// The page's side of host/web/web_page.h, linked into the program's script. Each function hands
// over to the page object that index.html gives the module as `page` (quoted names: the script
// is minified, the page is not).
mergeInto(LibraryManager.library, {
  quorvelin_wait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page']['sleep'](ms, wakeUp);
    });
  },
  quorvelin_present: function (canvas, layout) {
    var l = HEAP32.subarray(layout >> 2, (layout >> 2) + 15);
    Module['page']['present'](HEAPU8.subarray(canvas, canvas + l[6] * l[7] * 4), l);
  },
  quorvelin_file_written: function (name, bytes, length) {
    Module['page']['fileWritten'](UTF8ToString(name), HEAPU8.slice(bytes, bytes + length));
  },
  quorvelin_file_unsaved: function (name, bytes, length, report) {
    Module['page']['fileUnsaved'](UTF8ToString(name), HEAPU8.slice(bytes, bytes + length),
                                  UTF8ToString(report));
  },
  quorvelin_submit: function (name, bytes, length, saved, size) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page']['submit'](UTF8ToString(name), HEAPU8.slice(bytes, bytes + length))
        .then(function (answer) {
          stringToUTF8(answer === null ? '' : answer, saved, size);
          wakeUp(answer === null ? 0 : 1);
        });
    });
  },
  quorvelin_set_submit_url: function (url) {
    Module['page']['setSubmitUrl'](UTF8ToString(url));
  },
  quorvelin_message: function (message) {
    Module['page']['message'](UTF8ToString(message));
  },
  quorvelin_note: function (note) {
    Module['page']['note'](UTF8ToString(note));
  },
  quorvelin_attach: function (host) {
    Module['page']['attach'](host);
  },
  quorvelin_audio_available: function () {
    return Module['page']['audioAvailable']() ? 1 : 0;
  },
  quorvelin_audio_open: function (rate) {
    return Module['page']['audioOpen'](rate) ? 1 : 0;
  },
  quorvelin_audio_close: function () {
    Module['page']['audioClose']();
  },
});
