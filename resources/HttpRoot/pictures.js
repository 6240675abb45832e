// A picture that does not come: the server's answer to its address says why. Either the camera
// has no picture (the reason is shown in the element reason) or the login has ended, as when
// the program restarted: the login page then opens, and leads back to this page.
function explain(url, reason) {
    fetch(url).then(function(answer) {
        if (new URL(answer.url).pathname == "/login.htm") {
            location.assign("/login.htm?Target=" + encodeURIComponent(location.pathname));
            return "";
        }
        return answer.ok ? "" : answer.text();
    }).then(function(text) {
        reason.textContent = text;
    }, function() {
        reason.textContent = "The server does not answer.";
    });
}
